#pragma once

class VD_Message;

// The application's side of the colour theme: the interface colours kept in the preferences,
// each under its key as "%d %d %d %d" (red, green, blue, alpha), and the brightness the palette
// is computed from ("UILightness_v12beta"). Interface thread only.

// Reads the keyed colours that the preferences hold (red, green and blue clamped to 0..255,
// alpha always opaque; channels the text gives no number for keep their value), then applies
// the stored brightness (0.088 when none). The brightness recomputes every colour but the two
// accents, so those and the brightness are what shapes the result.
void ApplyColorTheme(const VD_Message& prefs);
// Stores every keyed colour into the preferences, in key order; nothing when they hold no
// parameter at all.
void StoreColorTheme(VD_Message& prefs);
