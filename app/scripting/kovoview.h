#pragma once

#include "vd_guibase/views/vd_view.h"

class KovoDoc;
class MouseEvent;

// The document view as the scripting side knows it until the editing views arrive: a view on
// a document. Tool callbacks receive it; scripts see it as the class KovoView.
class KovoView : public VD_View {
public:
	explicit KovoView(KovoDoc* document);
	~KovoView() override;

	KovoDoc* Document() const { return fDocument; }

private:
	KovoDoc* fDocument;
};

// The main layer as the scripting side knows it: only its type, for the callers to come.
class MainLayer;
