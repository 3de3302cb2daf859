#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class VD_Cursor;
class VD_Message;

// The application preferences: one process-wide set of values, read directly by every part of
// the program. The values the document model reads live in KovoModelState (and the model's own
// few globals), those the framework reads in the framework ("DisableCursors" in VD_Wnd,
// "ColorizeIcons" in VD_ThemeColors); the rest live here. One table (appprefs.cpp) gives every key its kind, its
// default and its home, and drives SetDefaultPrefs, ReadPrefs and WritePrefs.
struct AppPreferences {
	// Colours of the views and the timeline that the model does not read.
	rgb_color colOutputMask = {0, 0, 0, 255};
	rgb_color colKeySel = {255, 0, 0, 255};
	rgb_color actionCol = {207, 169, 169, 255};
	rgb_color morphActionCol = {180, 200, 166, 255};
	rgb_color smartBoneActionCol = {160, 180, 210, 255};

	int32_t timelineFrameInterval = 2;
	int32_t timelineIntervalStartFrame = -1;
	int32_t maxTimelineLayers = 10;
	// Carried from file to file; values above 100,000 read as 0.
	int32_t exportID = 0;
	int32_t radialMenuMode = 0;
	int32_t fbfInterval = 1;
	int32_t defaultFloaterDuration = 0;
	int32_t maxRenderCacheFiles = 100;
	// The document format id saves use (the controller's registered formats).
	int32_t documentFileFormat = 1;

	float defaultOpacity = 0.1f;
	float uiLightness = 0.088f;

	bool automaticCurveHiding = true;
	bool autoSave = true;
	bool cameraBoundsOn = true;
	bool advancedStyle = true;
	bool welcomeScreen = true;
	bool askToCopyAppFiles = true;
	bool openGLEnabled = true;
	bool allowMultitouch = true;
	bool mediaHardwareAccelerationEnabled = true;
	bool displayCopyMediaAlert = true;
	bool overwritePreviewAnimationRenders = true;
	bool showFileReferencesChangeAlert = true;
	bool showDocumentConversionAlert = true;
	bool invertWheelZoom = true;
	bool keyframeSynchronization = false;
	bool pageGuidesOn = false;
	bool sunset = false;
	bool youTubePrivateUploads = false;
	bool disableAllOpenGL = false;
	bool multitouchForNavigationOnly = false;
	bool enableDebugMenu = false;
	// Also read by the script manager: tool lists are rebuilt when their folders change.
	bool autoUpdateToolList = false;
	bool launchInFullScreenMode = false;
	bool launchExporterInSameProcessAsApp = false;
	bool alwaysSaveXMPAssetsData = false;

	// The keyboard-shortcut set in use; empty for the factory set.
	VD_String keyBindingsFileName;
	VD_String pubPortalAccessToken;
	VD_String pubPortalUsername;
	VD_String pubPortalLastUploadedTitle;
	VD_String pubPortalLastUploadedSeries;
	VD_String pubPortalLastUploadedDescription;
	VD_String publishingPortalURL;
	// The file-sending service's base address; read, never written.
	VD_String packrelServer;
	// An export-format key: "Image|", "Movie|" or "Preset|" and the format's name.
	VD_String preferredExportFormat;

	// "Startup", "LastSaved", "NoDocument", "Demo" or a document's path.
	VD_Path startupFile;
	VD_Path lastSavedDocument;
	VD_Path mannexAppDir;
	// Kept only while the file exists.
	VD_Path previousExportedMovie;

	// Upload-service logins, plain in memory. The user names are stored transformed in the
	// preferences; the passwords only in the desktop's secret service.
	VD_String ytu;
	VD_String ytp;
	VD_String pku;
	VD_String pkp;
};

// The process-wide values.
AppPreferences& AppPrefs();

// Every value to its default, the model's display options to their start values and the ten
// interface cursors made.
void SetDefaultPrefs();
// Copies every key the message holds into the values, with the reading conversions.
void ReadPrefs(const VD_Message& prefs);
// Sets one parameter per key to the text form of its value; the file is not touched.
void WritePrefs(VD_Message& prefs);
// Destroys what the store owns (cursors, the style-source copy, the shared-resource folders).
void FreePrefs();
// One of the interface cursors by its image name ("curs_crosshair", ...); null before they are
// made or for another name.
VD_Cursor* AppCursor(const char* name);

// The keys of the table in order, for the tests and the preferences dialog.
int32_t AppPreferenceKeyCount();
const char* AppPreferenceKey(int32_t index);

// The reversible character transform of the stored logins: printable ASCII rotated, every
// other byte (controls, UTF-8 sequences) unchanged. The same length in bytes both ways.
void EncodeCredential(VD_String& text);
void DecodeCredential(VD_String& text);

// Whether ReadPrefs and WritePrefs consult the secret service for the passwords (on by
// default). The modes that save no settings switch it off, so that a command-line run never
// talks to the desktop's keyring.
void SetCredentialStoreUse(bool use);

// The application name the passwords are filed under in the secret service.
inline constexpr char kCredentialApplication[] = "Kovo Vantor";
