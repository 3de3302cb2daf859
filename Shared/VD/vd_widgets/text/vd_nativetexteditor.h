#pragma once

#include <cstdint>
#include <string>

// The editor a text field of the text kinds opens while it has the focus, standing in for the
// system's edit control: a UTF-8 buffer with caret and selection that always sit between whole
// characters. Text typed by the system arrives one UTF-16 unit at a time (surrogate pairs are
// joined here); there is no length limit. The field draws it and hands it its keys after the
// window and the layer have seen them.
class VD_NativeTextEditor {
public:
	VD_NativeTextEditor(bool multiLine, bool password, bool readOnly);

	const std::string& Text() const { return fText; }
	// Caret and anchor at the end.
	void SetText(const char* text);
	int32_t Caret() const { return fCaret; }
	int32_t Anchor() const { return fAnchor; }
	bool HasSelection() const { return fCaret != fAnchor; }
	int32_t SelectionStart() const { return fCaret < fAnchor ? fCaret : fAnchor; }
	int32_t SelectionEnd() const { return fCaret < fAnchor ? fAnchor : fCaret; }
	std::string SelectedText() const;
	// Characters (not bytes) from first to last, clamped to the text.
	void SelectCharacters(int32_t first, int32_t last);
	// Byte indices, moved back to the nearest character boundary.
	void Select(int32_t anchor, int32_t caret);
	bool IsMultiLine() const { return fMultiLine; }
	bool IsPassword() const { return fPassword; }
	bool IsReadOnly() const { return fReadOnly; }

	// Editing; each answers whether the text changed. Read-only editors change nothing.
	bool Insert(const char* utf8);
	// One UTF-16 unit as the system types it; a high surrogate waits for its low half, a lone
	// half is dropped.
	bool TypeUnit(uint32_t unit);
	bool DeleteBackward();
	bool DeleteForward();
	bool DeleteSelection();

	// Caret moves by whole characters; without extend the anchor follows.
	void MoveLeft(bool extend);
	void MoveRight(bool extend);
	// Start and end of the line (of the text for one line).
	void MoveHome(bool extend);
	void MoveEnd(bool extend);

private:
	void _Place(int32_t caret, bool extend);

	std::string fText;
	int32_t fCaret = 0;
	int32_t fAnchor = 0;
	uint32_t fPendingHigh = 0;
	bool fMultiLine;
	bool fPassword;
	bool fReadOnly;
};
