#pragma once

#include "mainlayer/mainlayer.h"

class K_Mesh;
class K_Skeleton;
class KovoLayer;

// What every command and the menu states see of the current document: its layers, the mesh
// drawn on and the skeletons in play.
struct MainLayer::CommandContext {
	KovoDoc* document = nullptr;
	KovoLayer* layer = nullptr;
	// The current layer, or the active child of a switch layer.
	KovoLayer* drawingLayer = nullptr;
	// The drawing layer's mesh when it is a vector layer.
	K_Mesh* mesh = nullptr;
	// The current layer's own skeleton (bone and switch layers).
	K_Skeleton* skeleton = nullptr;
	// The skeleton of the bone layer that controls the current layer.
	K_Skeleton* controllingSkeleton = nullptr;
	bool playing = false;
	// The message being handled, for the commands that read parameters.
	VD_Message* message = nullptr;
};
