#pragma once

// What a reference update may change in the referencing layer tree. Its users set the values.
struct KovoLayerRefSyncOptions {
	bool fAddNewLayers = false;
	bool fRemoveMissingLayers = false;
	bool fReplaceMismatchedVectors = false;
	bool fReplaceMismatchedBones = false;
};
