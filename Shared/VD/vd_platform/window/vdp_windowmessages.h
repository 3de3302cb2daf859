#pragma once

#include <cstdint>

// The numbers of the window messages and keys the framework's window procedure speaks, as the
// Win32 interface numbers them: both back ends turn their events into these.
namespace vdp {

constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQueryEndSession = 0x0011;
constexpr uint32_t kWmEraseBackground = 0x0014;
constexpr uint32_t kWmSetCursor = 0x0020;
constexpr uint32_t kWmGetMinMaxInfo = 0x0024;
constexpr uint32_t kWmCopyData = 0x004A;
constexpr uint32_t kWmNcActivate = 0x0086;
constexpr uint32_t kWmNcMouseMove = 0x00A0;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmRButtonDblClk = 0x0206;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMButtonDblClk = 0x0209;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmMouseHWheel = 0x020E;
constexpr uint32_t kWmPointerUpdate = 0x0245;
constexpr uint32_t kWmPointerDown = 0x0246;
constexpr uint32_t kWmPointerUp = 0x0247;
constexpr uint32_t kWmPointerLeave = 0x024A;
constexpr uint32_t kWmUser = 0x0400;

// Key and button state of mouse messages (wParam).
constexpr uintptr_t kMkLButton = 0x0001;
constexpr uintptr_t kMkRButton = 0x0002;
constexpr uintptr_t kMkShift = 0x0004;
constexpr uintptr_t kMkControl = 0x0008;
constexpr uintptr_t kMkMButton = 0x0010;
// One notch of a wheel.
constexpr int32_t kWheelDelta = 120;

// Hit-test codes, in the low word of WM_SETCURSOR's lParam: the client area, and a window that
// takes no input (disabled by a modal run).
constexpr int32_t kHitClient = 1;
constexpr int32_t kHitError = -2;

// WM_ACTIVATE states.
constexpr uintptr_t kWaInactive = 0;
constexpr uintptr_t kWaActive = 1;
constexpr uintptr_t kWaClickActive = 2;

// WM_QUERYENDSESSION flags.
constexpr intptr_t kEndSessionLogoff = intptr_t(0x80000000u);
constexpr intptr_t kEndSessionCritical = 0x40000000;

// Virtual-key codes.
constexpr int32_t kVkBack = 8;
constexpr int32_t kVkTab = 9;
constexpr int32_t kVkReturn = 13;
constexpr int32_t kVkShift = 16;
constexpr int32_t kVkControl = 17;
constexpr int32_t kVkMenu = 18;
constexpr int32_t kVkPause = 19;
constexpr int32_t kVkCapital = 20;
constexpr int32_t kVkEscape = 27;
constexpr int32_t kVkSpace = 32;
constexpr int32_t kVkPrior = 33;
constexpr int32_t kVkNext = 34;
constexpr int32_t kVkEnd = 35;
constexpr int32_t kVkHome = 36;
constexpr int32_t kVkLeft = 37;
constexpr int32_t kVkUp = 38;
constexpr int32_t kVkRight = 39;
constexpr int32_t kVkDown = 40;
constexpr int32_t kVkInsert = 45;
constexpr int32_t kVkDelete = 46;
constexpr int32_t kVkNumpad0 = 96;
constexpr int32_t kVkMultiply = 106;
constexpr int32_t kVkAdd = 107;
constexpr int32_t kVkSubtract = 109;
constexpr int32_t kVkDecimal = 110;
constexpr int32_t kVkDivide = 111;
constexpr int32_t kVkF1 = 112;
constexpr int32_t kVkF5 = 116;
constexpr int32_t kVkF20 = 131;
constexpr int32_t kVkF24 = 135;
constexpr int32_t kVkOem1 = 186; // ;:
constexpr int32_t kVkOemPlus = 187;
constexpr int32_t kVkOemComma = 188;
constexpr int32_t kVkOemMinus = 189;
constexpr int32_t kVkOemPeriod = 190;
constexpr int32_t kVkOem2 = 191; // /?
constexpr int32_t kVkOem3 = 192; // `~
constexpr int32_t kVkOem4 = 219; // [{
constexpr int32_t kVkOem5 = 220; // \|
constexpr int32_t kVkOem6 = 221; // ]}
constexpr int32_t kVkOem7 = 222; // '"

} // namespace vdp
