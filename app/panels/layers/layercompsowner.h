#pragma once

class LayerComp;
class VD_Wnd;

// The Layers panel's comp operations, as the Layer Comps panel calls them. Every operation does
// nothing while the Layers panel has no document, and nothing for a null comp.
class LayerCompsOwner {
public:
	// Applies an action code (5033 collects the visible layers, 5035 to 5040 show, hide, expose
	// and set timeline visibility) to every top-level layer and its subtree.
	virtual void ApplyCompCommand(LayerComp* comp, int code) = 0;
	// Adds the selected layers (the current layer when at most one is selected) or removes them.
	virtual void SetSelectedLayersInComp(bool add, LayerComp* comp) = 0;
	virtual void SetAllLayersVisible(bool visible) = 0;
	// Refills the comp submenus so their item indexes match the document's list again.
	virtual void RebuildLayerCompMenus() = 0;
	// Asks for a name over the parent; null when cancelled.
	virtual LayerComp* NewLayerComp(VD_Wnd* parent) = 0;
	virtual void UpdateLayerComp(LayerComp* comp) = 0;
	// Asks over the parent unless "AlwaysDeleteLayerComps" is set.
	virtual void DeleteLayerComp(LayerComp* comp, VD_Wnd* parent) = 0;

protected:
	~LayerCompsOwner() = default;
};
