#pragma once

class VD_View;

// Called by every view's destructor: an upper layer (the script host) forgets the view there.
void SetViewDestroyHook(void (*hook)(VD_View* view));
