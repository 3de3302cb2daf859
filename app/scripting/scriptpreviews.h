#pragma once

class VD_View;

// The previews scripts make belong to nobody until a script places them in a dialog, whose
// layout frees them with the dialog. Each preview is listed while it lives; when the script
// engine closes, the ones never placed are freed.
void TrackScriptPreview(VD_View* preview);
void ForgetScriptPreview(VD_View* preview);
// Frees every listed preview that has no parent view and no layer.
void FreeUnplacedScriptPreviews();
