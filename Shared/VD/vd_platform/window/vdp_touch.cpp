#include "vd_platform/window/vdp_touch.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace vdp {

namespace {

struct Contact {
	int64_t finger = 0;
	NativeWindow* window = nullptr;
	TouchContact info;
	bool lifting = false;
	bool primary = false;
	// The emulated press waits for the contact to move or lift (so that a second finger can
	// come down first), at this point in client pixels of the window.
	bool pressPending = false;
	int32_t pressX = 0;
	int32_t pressY = 0;
	// The emulated left button is down for this contact.
	bool mouseDown = false;
};

// A pending press becomes a press once the contact moved this far (device pixels), as the
// system's drag threshold.
constexpr int32_t kPressSlop = 4;

std::vector<Contact> sContacts;
// Pointer ids run from 1 to 0xFFFF (they travel in a 16-bit word) and are reused only after a
// full turn, so a late query about a lifted contact never finds a new one under its id.
int32_t sLastPointerId = 0;

Contact* _FindPointerToChange(int32_t pointerId)
{
	for (Contact& contact : sContacts) {
		if (contact.info.pointerId == pointerId)
			return &contact;
	}
	return nullptr;
}

Contact* _Find(int64_t finger)
{
	for (Contact& contact : sContacts) {
		if (contact.finger == finger && !contact.lifting)
			return &contact;
	}
	return nullptr;
}

const Contact* _FindPointer(int32_t pointerId)
{
	for (const Contact& contact : sContacts) {
		if (contact.info.pointerId == pointerId)
			return &contact;
	}
	return nullptr;
}

int32_t _NewPointerId()
{
	for (;;) {
		sLastPointerId = sLastPointerId >= 0xFFFF ? 1 : sLastPointerId + 1;
		if (_FindPointer(sLastPointerId) == nullptr)
			return sLastPointerId;
	}
}

int32_t _Clamp16(float value)
{
	return int32_t(std::clamp(value, -32768.0f, 32767.0f));
}

// x and y are client pixels of the window; without a window the contact stays where it was.
void _Place(Contact& contact, const NativeWindow* window, float x, float y)
{
	if (!NativeWindow::IsLive(window))
		return;
	contact.info.x = float(window->X()) + x;
	contact.info.y = float(window->Y()) + y;
	// The back ends report no contact area: the rectangle is the point itself.
	contact.info.right = contact.info.x;
	contact.info.bottom = contact.info.y;
}

void _Send(const Contact& contact, uint32_t message, uint32_t flags)
{
	if (!NativeWindow::IsLive(contact.window) || !contact.window->IsEnabled())
		return;
	const uintptr_t wParam = (uintptr_t(flags & 0xFFFF) << 16) | uintptr_t(contact.info.pointerId);
	const intptr_t lParam = intptr_t((uint32_t(uint16_t(_Clamp16(contact.info.y))) << 16)
	    | uint32_t(uint16_t(_Clamp16(contact.info.x))));
	NativeWindow::Send(contact.window, message, wParam, lParam);
}

} // namespace

void Touch::FingerDown(NativeWindow* window, int64_t finger, float x, float y)
{
	if (!NativeWindow::IsLive(window) || _Find(finger) != nullptr
	    || int32_t(sContacts.size()) >= kMaxContacts)
		return;
	Contact contact;
	contact.finger = finger;
	contact.window = window;
	contact.info.pointerId = _NewPointerId();
	_Place(contact, window, x, y);
	contact.primary = sContacts.empty();
	sContacts.push_back(contact);
	uint32_t flags = kFlagNew | kFlagInRange | kFlagInContact | kFlagFirstButton;
	if (contact.primary)
		flags |= kFlagPrimary;
	_Send(contact, kWmPointerDown, flags);
}

void Touch::FingerMove(NativeWindow* window, int64_t finger, float x, float y)
{
	Contact* contact = _Find(finger);
	if (contact == nullptr || !NativeWindow::IsLive(contact->window))
		return;
	// Moves go to the window the finger went down in.
	_Place(*contact, window, x, y);
	const Contact copy = *contact;
	_Send(copy, kWmPointerUpdate,
	    kFlagInRange | kFlagInContact | kFlagFirstButton | (copy.primary ? kFlagPrimary : 0));
}

void Touch::FingerUp(NativeWindow* window, int64_t finger, float x, float y)
{
	Contact* contact = _Find(finger);
	if (contact == nullptr)
		return;
	_Place(*contact, window, x, y);
	contact->lifting = true;
	const Contact copy = *contact;
	_Send(copy, kWmPointerUp, kFlagInRange | (copy.primary ? kFlagPrimary : 0));
	// The handler may have lifted others meanwhile: look the contact up again.
	auto gone = std::find_if(sContacts.begin(), sContacts.end(),
	    [&copy](const Contact& c) { return c.info.pointerId == copy.info.pointerId; });
	if (gone == sContacts.end())
		return;
	const Contact lifted = *gone;
	sContacts.erase(gone);
	// A press whose lift the window took over is still ended, so no button stays down.
	if (lifted.mouseDown && NativeWindow::IsLive(lifted.window))
		Mouse::ButtonUp(lifted.window, Mouse::kLeft, int32_t(lifted.info.x) - lifted.window->X(),
		    int32_t(lifted.info.y) - lifted.window->Y());
}

void Touch::EmulateMouse(NativeWindow* window, uint32_t message, uintptr_t wParam)
{
	Contact* contact = _FindPointerToChange(int32_t(wParam & 0xFFFF));
	if (contact == nullptr || !contact->primary || !NativeWindow::IsLive(window))
		return;
	const int32_t x = int32_t(contact->info.x) - window->X();
	const int32_t y = int32_t(contact->info.y) - window->Y();
	// Each Mouse call sends a message whose handling may change the table: the contact is
	// not touched after one.
	switch (message) {
	case kWmPointerDown:
		contact->pressPending = true;
		contact->pressX = x;
		contact->pressY = y;
		break;
	case kWmPointerUpdate:
		if (contact->pressPending) {
			if (std::abs(x - contact->pressX) <= kPressSlop
			    && std::abs(y - contact->pressY) <= kPressSlop)
				break;
			contact->pressPending = false;
			contact->mouseDown = true;
			const int32_t pressX = contact->pressX;
			const int32_t pressY = contact->pressY;
			Mouse::ButtonDown(window, Mouse::kLeft, pressX, pressY, false);
		}
		if (NativeWindow::IsLive(window))
			Mouse::Move(window, x, y);
		break;
	case kWmPointerUp:
		if (contact->pressPending) {
			// A tap: the press and its release.
			contact->pressPending = false;
			contact->mouseDown = true;
			Mouse::ButtonDown(window, Mouse::kLeft, x, y, false);
			contact = _FindPointerToChange(int32_t(wParam & 0xFFFF));
			if (contact == nullptr || !NativeWindow::IsLive(window))
				break;
		}
		if (contact->mouseDown) {
			contact->mouseDown = false;
			Mouse::ButtonUp(window, Mouse::kLeft, x, y);
		}
		break;
	default:
		break;
	}
}

void Touch::ReleaseAll()
{
	std::vector<Contact> contacts = sContacts;
	for (const Contact& contact : contacts) {
		if (contact.lifting || !NativeWindow::IsLive(contact.window))
			continue;
		FingerUp(contact.window, contact.finger, contact.info.x - float(contact.window->X()),
		    contact.info.y - float(contact.window->Y()));
	}
	sContacts.clear();
}

bool Touch::IsTouchPointer(int32_t pointerId)
{
	return _FindPointer(pointerId) != nullptr;
}

bool Touch::ContactInfo(int32_t pointerId, TouchContact& contact)
{
	const Contact* found = _FindPointer(pointerId);
	if (found == nullptr)
		return false;
	contact = found->info;
	return true;
}

int32_t Touch::CountContacts()
{
	return int32_t(sContacts.size());
}

} // namespace vdp
