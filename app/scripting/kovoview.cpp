#include "scripting/kovoview.h"

#include "vd_base/foundation/vd_objectgone.h"

KovoView::KovoView(KovoDoc* document)
    : VD_View(0)
    , fDocument(document)
{
}

KovoView::~KovoView()
{
	NotifyObjectGone(this, sizeof(*this));
}
