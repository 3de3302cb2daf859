#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_animatedwidget.h"

class VD_Font;
class VD_Graphics;
class VD_Message;
class VD_NativeTextEditor;
class VD_Object;
class VD_TextControl;
class VD_Wnd;

// Field kinds. The first six are published to scripts.
constexpr int32_t FIELD_TEXT = 0;
constexpr int32_t FIELD_INT = 1;
constexpr int32_t FIELD_FLOAT = 2;
constexpr int32_t FIELD_UINT = 3;
constexpr int32_t FIELD_UFLOAT = 4;
constexpr int32_t FIELD_NODIGITS = 5;
constexpr int32_t FIELD_PASSWORD = 6;
constexpr int32_t FIELD_MULTILINE = 7;
constexpr int32_t FIELD_TIMECODE = 8;

// The record a text field is built from; the defaults are those of the plain constructor.
struct VD_TextControlSettings {
	int32_t width = 0;
	const char* text = nullptr;
	int32_t message = 0;
	int32_t kind = FIELD_TEXT;
	VD_Font* font = nullptr;
	const char* label = nullptr;
	int32_t labelGap = 4;
	bool editable = true;
	bool selectable = false;
	bool framedWhenReadOnly = false;
	// Alpha 0 stands for the theme colour ("Text", "DisabledText"), looked up at every draw.
	rgb_color textColor = {0, 0, 0, 0};
	rgb_color disabledTextColor = {0, 0, 0, 0};
	// 0 left, 1 right, 4 centred; an editable field always stores 1.
	int32_t alignment = 0;
	// 0 never shortened, 1 after the first character, 2 in the middle, 4 between words in the
	// middle (VD_TextControl::kTruncateBetweenWords), else at the end.
	int32_t truncation = 0;
	bool ellipsis = true;
	bool bezel = true;
	int32_t haloRadius = -1;
	int32_t haloOpacity = 128;
};

// The field that has the keyboard focus, whatever its kind, and the one whose own editor (the
// stand-in for the system's edit control) is open; null when none.
VD_TextControl* FocusedTextControl();
VD_TextControl* NativeEditingControl();

// A one-line or multi-line text field with an optional label on its left. The text kinds are
// edited by an editor of our own while the field has the focus (Unicode text, whole UTF-8
// characters, no length limit); the numeric kinds by the control itself, with a blinking caret,
// the wheel and dragging. The value is published under kWidgetValueKey; the message number is
// sent when the user's change is committed (focus lost, Return, Tab, paste, wheel, drag).
class VD_TextControl : public VD_AnimatedWidget {
public:
	static constexpr int32_t kConstantMessageTimer = -1005;
	static constexpr int32_t kValueLimit = 1000000;

	VD_TextControl(int32_t width, const char* text, int32_t message, int32_t kind,
	    int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP, VD_Font* font = nullptr);
	VD_TextControl(
	    const VD_TextControlSettings& settings, int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP);
	VD_TextControl(const VD_TextControl& source);
	~VD_TextControl() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	void HandleMessage(VD_Message* message) override;
	std::unique_ptr<VD_View> Clone() const override;
	void SetSize(int32_t width, int32_t height) override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseWheel(float amount, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	bool AcceptsFocus() override;
	void FocusChanged(bool hasFocus) override;
	bool WantsReturnKey() override;
	bool WantsReturnForComposition() override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;
	void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float fps) override;
	using VD_AnimatedWidget::CopyFrom;
	using VD_AnimatedWidget::SendMessage;

	void SetValue(const char* text, bool redraw, bool notify);
	void SetValue(int32_t value, bool redraw, bool notify);
	void SetValue(float value, bool redraw, bool notify);
	// The current text, taken over from the open editor first.
	const char* Value();
	// The leading number of the text, 0 when there is none, clamped to +-kValueLimit.
	int32_t IntValue();
	float FloatValue();
	void SetWheelInc(float increment) { fWheelIncrement = increment; }
	void SetWheelInteger(bool on) { fWheelInteger = on; }
	void SetConstantMessages(bool on) { fConstantMessages = on; }
	void SelectAllAndFocus();
	void MoveCaretToEnd();
	// Sends the message number when the text differs from the one last reported.
	void SendIfChanged();
	bool IsNumeric() const;
	void DisableNativeEditing() { fNeverNative = true; }

	// The byte index in the text for a point in the control.
	int32_t CharacterIndexAt(VD_Point point);

	int32_t Kind() const { return fKind; }
	int32_t MessageCode() const { return fMessage; }
	bool IsEditable() const { return fEditable; }
	const VD_String& Text() const { return fText; }
	const VD_String& DisplayText() const { return fDisplayText; }
	const VD_String& ReportedText() const { return fReportedText; }
	const VD_String& PreviousText() const { return fPreviousText; }
	const VD_String& Label() const { return fLabel; }
	int32_t LabelWidth() const { return fLabelWidth; }
	int32_t Caret() const { return fCaret; }
	int32_t Anchor() const { return fAnchor; }
	float WheelIncrement() const { return fWheelIncrement; }
	int32_t ScrollOffset() const { return fScrollOffset; }
	int32_t CaretFrame() const { return fCaretFrame; }
	// Frames 0 to 11 of the 20-frame blink show the caret.
	void SetCaretFrame(int32_t frame) { fCaretFrame = frame; }
	// The open editor; null while the field is not edited by it.
	VD_NativeTextEditor* NativeEditor() const { return fEditor.get(); }
	// The text area inside the field part, in the control's coordinates (inclusive).
	VD_Rect TextArea() const;
	// The height a multi-line field needs at its present width to show its whole text: its
	// wrapped lines and the room around the text area.
	int32_t WrappedTextHeight() const;

	// Whether a typed character passes the filter of a kind in framework editing.
	static bool AcceptsCharacter(int32_t kind, int32_t character);
	// The text of a float as the field shows it for that kind.
	static VD_String FormatFloat(int32_t kind, float value);
	// The leading integer or float of a text, 0 when there is none, clamped to +-kValueLimit.
	static int32_t ParseInt(const char* text);
	static float ParseFloat(const char* text);
	// Whole words go from the middle of a text too long, its first and last words kept (a
	// font's family and style); one that fits no such way is shortened in the middle.
	static constexpr int32_t kTruncateBetweenWords = 4;

	// The shortening of a text too wide for the field; the display follows at once.
	void SetTruncation(int32_t truncation);

	// The text shortened to fit available + 1 units by the truncation rule (0 never, 1 after the
	// first character, 2 in the middle, kTruncateBetweenWords between words in the middle, else
	// at the end), with "…" at the cut when ellipsis is set; width measures a text.
	static VD_String ShortenText(const char* text, int32_t available, int32_t truncation,
	    bool ellipsis, const std::function<int32_t(const char*)>& width);

private:
	// The link control draws with the field's own settings.
	friend class VD_HyperTextControl;

	void _Init(const VD_TextControlSettings& settings);
	void _UpdateDisplayText();
	// The text taken over from the editor without writing back; reported text kept.
	void _PullEditorText();
	// False when an enclosing scrolling view shows the field part only in part (2 units in).
	bool _VisibleInScrollingView() const;
	void _OpenEditor();
	void _CloseEditor();
	void _StopConstantTimer();
	void _SetFocusReferences(bool nativeEditing);
	void _ClearFocusReferences();
	// Framework editing.
	void _FrameworkKey(int32_t key, int32_t modifiers);
	void _EditorKey(int32_t key, int32_t modifiers);
	// Up (-1) or down (1) a line of a multi-line editor, keeping the caret's x.
	void _MoveEditorLine(int32_t direction, bool extend);
	void _ReplaceSelection(const char* text);
	void _SetCursorForFocus(bool focused);
	void _DrawSingleLine(VD_Graphics* graphics, const VD_String& shown, VD_Rect area, int32_t caret,
	    int32_t anchor, bool focused);
	void _DrawMultiLine(VD_Graphics* graphics, const VD_String& text, VD_Rect area, int32_t caret,
	    int32_t anchor, bool focused);
	rgb_color _TextColor() const;
	rgb_color _DisabledColor() const;

	bool fEditable = true;
	bool fBezel = true;
	bool fSelectable = false;
	bool fDragged = false;
	bool fFocusingByClick = false;
	bool fFramedWhenReadOnly = false;
	int32_t fAlignment = 0;
	int32_t fTruncation = 0;
	bool fEllipsis = true;
	int32_t fCaretFrame = 0;
	int32_t fScrollOffset = 0;
	int32_t fCaret = 0;
	int32_t fAnchor = 0;
	VD_Point fLastMousePoint;
	int32_t fKind = FIELD_TEXT;
	float fWheelIncrement = 0.0f;
	bool fWheelInteger = false;
	int32_t fMessage = 0;
	bool fConstantMessages = false;
	bool fNeverNative = false;
	VD_String fLabel;
	int32_t fLabelWidth = 0;
	int32_t fLabelGap = 4;
	int32_t fHaloRadius = -1;
	int32_t fHaloOpacity = 128;
	VD_String fText;
	VD_String fDisplayText;
	VD_String fReportedText;
	VD_String fPreviousText;
	rgb_color fTextColor = {0, 0, 0, 0};
	rgb_color fDisabledTextColor = {0, 0, 0, 0};
	bool fUpdating = false;
	bool fOpenedByPress = false;
	int32_t fConstantTimer = 0;
	// The window the timer runs in, so that it can be stopped while the view tree goes away.
	VD_Wnd* fTimerWindow = nullptr;
	std::unique_ptr<VD_NativeTextEditor> fEditor;
	mutable VD_String fDescription;
};
