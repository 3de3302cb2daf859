#include "vd_widgets/text/vd_nativetexteditor.h"

#include <algorithm>

#include "vd_widgets/text/vd_utf8_p.h"

VD_NativeTextEditor::VD_NativeTextEditor(bool multiLine, bool password, bool readOnly)
    : fMultiLine(multiLine)
    , fPassword(password)
    , fReadOnly(readOnly)
{
}

void VD_NativeTextEditor::SetText(const char* text)
{
	fText = text != nullptr ? text : "";
	fCaret = fAnchor = int32_t(fText.size());
	fPendingHigh = 0;
}

std::string VD_NativeTextEditor::SelectedText() const
{
	return fText.substr(size_t(SelectionStart()), size_t(SelectionEnd() - SelectionStart()));
}

void VD_NativeTextEditor::SelectCharacters(int32_t first, int32_t last)
{
	const int32_t length = int32_t(fText.size());
	fAnchor = VD_Utf8::ByteIndex(fText.data(), length, std::max(first, 0));
	fCaret = VD_Utf8::ByteIndex(fText.data(), length, std::max(last, 0));
}

void VD_NativeTextEditor::Select(int32_t anchor, int32_t caret)
{
	const int32_t length = int32_t(fText.size());
	fAnchor = VD_Utf8::Boundary(fText.data(), length, anchor);
	fCaret = VD_Utf8::Boundary(fText.data(), length, caret);
}

bool VD_NativeTextEditor::DeleteSelection()
{
	if (fReadOnly || !HasSelection())
		return false;
	const int32_t start = SelectionStart();
	fText.erase(size_t(start), size_t(SelectionEnd() - start));
	fCaret = fAnchor = start;
	return true;
}

bool VD_NativeTextEditor::Insert(const char* utf8)
{
	if (fReadOnly || utf8 == nullptr)
		return false;
	const bool removed = DeleteSelection();
	const std::string chunk(utf8);
	if (chunk.empty())
		return removed;
	fText.insert(size_t(fCaret), chunk);
	fCaret += int32_t(chunk.size());
	fAnchor = fCaret;
	return true;
}

bool VD_NativeTextEditor::TypeUnit(uint32_t unit)
{
	uint32_t code = unit;
	if (unit >= 0xD800 && unit <= 0xDBFF) {
		fPendingHigh = unit;
		return false;
	}
	if (unit >= 0xDC00 && unit <= 0xDFFF) {
		if (fPendingHigh == 0)
			return false;
		code = 0x10000 + ((fPendingHigh - 0xD800) << 10) + (unit - 0xDC00);
	}
	fPendingHigh = 0;
	if (code > 0x10FFFF)
		return false;
	std::string chunk;
	VD_Utf8::AppendCodePoint(chunk, code);
	return Insert(chunk.c_str());
}

bool VD_NativeTextEditor::DeleteBackward()
{
	if (fReadOnly)
		return false;
	if (HasSelection())
		return DeleteSelection();
	if (fCaret == 0)
		return false;
	const int32_t start = VD_Utf8::Previous(fText.data(), int32_t(fText.size()), fCaret);
	fText.erase(size_t(start), size_t(fCaret - start));
	fCaret = fAnchor = start;
	return true;
}

bool VD_NativeTextEditor::DeleteForward()
{
	if (fReadOnly)
		return false;
	if (HasSelection())
		return DeleteSelection();
	const int32_t length = int32_t(fText.size());
	if (fCaret >= length)
		return false;
	const int32_t end = VD_Utf8::Next(fText.data(), length, fCaret);
	fText.erase(size_t(fCaret), size_t(end - fCaret));
	fAnchor = fCaret;
	return true;
}

void VD_NativeTextEditor::_Place(int32_t caret, bool extend)
{
	fCaret = caret;
	if (!extend)
		fAnchor = caret;
}

void VD_NativeTextEditor::MoveLeft(bool extend)
{
	if (HasSelection() && !extend) {
		_Place(SelectionStart(), false);
		return;
	}
	_Place(VD_Utf8::Previous(fText.data(), int32_t(fText.size()), fCaret), extend);
}

void VD_NativeTextEditor::MoveRight(bool extend)
{
	if (HasSelection() && !extend) {
		_Place(SelectionEnd(), false);
		return;
	}
	_Place(VD_Utf8::Next(fText.data(), int32_t(fText.size()), fCaret), extend);
}

void VD_NativeTextEditor::MoveHome(bool extend)
{
	int32_t start = fCaret;
	if (fMultiLine) {
		while (start > 0 && fText[size_t(start - 1)] != '\n')
			start--;
	} else {
		start = 0;
	}
	_Place(start, extend);
}

void VD_NativeTextEditor::MoveEnd(bool extend)
{
	const int32_t length = int32_t(fText.size());
	int32_t end = fCaret;
	if (fMultiLine) {
		while (end < length && fText[size_t(end)] != '\n')
			end++;
	} else {
		end = length;
	}
	_Place(end, extend);
}
