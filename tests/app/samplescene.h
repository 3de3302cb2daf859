#pragma once

#include <memory>
#include <string>

class KovoDoc;

// The bundled sample: a two-bone arm drawn by a vector layer inside a bone layer, the shoulder
// and the elbow keyed over three seconds at 24 frames per second, on a static base.
std::unique_ptr<KovoDoc> BuildSampleScene();
// Sixty rings of points, each a filled and outlined shape, overlapping their neighbours and
// crossing the frame's edges, half of them translucent; the layer turns and moves over frames 1
// to 24 of a 640 x 360 document.
std::unique_ptr<KovoDoc> BuildRingScene();
// The sample's JSON text as the program saves it.
std::string SampleSceneJson(KovoDoc& document, const char* path);
// The document's state as JSON, without the creation and modification dates, which follow the
// clock: two calls a second apart give the same text for the same document.
std::string DocumentStateJson(KovoDoc& document);
