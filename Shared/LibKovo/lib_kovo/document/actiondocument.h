#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "vd_base/foundation/vd_string.h"

class KovoDoc;
class KovoDocReader;
class KovoLayer;
class VD_Error;

// Error codes of action documents, in the domain kActionDocumentErrorDomain.
enum : int32_t { kActionDocumentInvalid = -9, kActionDocumentTooNew = -19 };
inline constexpr const char* kActionDocumentErrorDomain = "ActionDocumentErrorDomain";

// One action carried between documents: a copy of the layer that owns it with the action
// active, the action's name and the source document's camera and timeline-marker channels.
// Stored as one JSON object in a file of its own.
class ActionDocument {
public:
	static constexpr uint32_t kVersion = 1;

	ActionDocument();
	~ActionDocument();
	ActionDocument(const ActionDocument&) = delete;
	ActionDocument& operator=(const ActionDocument&) = delete;

	// Writes this object's comment, the action name, the document's current layer and its
	// camera and marker channels to path, whole or not at all. False with a new error in error
	// (when given) on failure; the caller owns it.
	[[nodiscard]] bool Write(
	    const char* actionName, const KovoDoc& document, const char* path, VD_Error** error);
	// Opens a plain action file (or the project of a package), parses and reads it; on success
	// modified takes the file's last-write time. Failures of any kind, malformed members
	// included, answer false with a new error in error.
	[[nodiscard]] bool Load(const char* path, VD_Error** error);
	// Reads the members of the reader's current object. Fails with the version and layer errors;
	// missing required members and wrong kinds inside the layer and the channels raise the
	// reader's exceptions.
	[[nodiscard]] bool Read(KovoDocReader& reader, VD_Error** error);
	// Copies every key of the action at a frame other than 0 onto the target, whose action of
	// the same name the caller has made active. Relative mode moves number and vector keys by
	// the difference between the target's value at its current frame and the action's at
	// frame 0.
	void ApplyToLayer(KovoLayer* target, bool relative);

	const char* Name() const { return fName.Buffer(); }
	const char* Comment() const { return fComment.Buffer(); }
	void SetComment(const char* comment) { fComment.Set(comment != nullptr ? comment : ""); }
	uint32_t Modified() const { return fModified; }
	KovoLayer* Layer() const { return fLayer.get(); }

	AnimVec3 fCameraTrack;
	AnimVal fCameraZoom;
	AnimVal fCameraRoll;
	AnimVec2 fCameraPanTilt;
	AnimString fTimelineMarkers;

private:
	void _ApplyLayerChannels(KovoLayer& target, bool relative);
	void _ApplyBones(KovoLayer& target, bool relative);

	VD_String fName;
	VD_String fComment;
	uint32_t fModified = 0;
	std::unique_ptr<KovoLayer> fLayer;
};
