#pragma once

// A document that plays one sound, for renders and exports of it by the program.
#include <cstdint>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "samplescene.h"

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"

// Saves the folder's "scene.kovoproj": 32 x 32 at 24 frames a second, frames 1 to 24, with one
// audio layer of the name playing the sound from frame 1. Answers what the layer's SetAudioFile
// answered: the sound may be one nothing decodes, told when the document is rendered.
inline int32_t SaveSoundScene(const TempFolder& folder, const std::string& sound, const char* name)
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(32, 32);
	document->SetFps(24.0f);
	document->SetStartFrame(1);
	document->SetEndFrame(24);
	auto audio = std::make_unique<AudioLayer>();
	const int32_t loaded = audio->SetAudioFile(sound.c_str(), false, true);
	audio->SetName(name);
	document->AddLayer(std::move(audio));
	const std::string path = folder.File("scene.kovoproj");
	(void)folder.Write("scene.kovoproj", SampleSceneJson(*document, path.c_str()));
	return loaded;
}
