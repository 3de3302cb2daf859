// Embedded media: each file texture's picture travels inside the FBX file as a video clip, so
// the file stays whole when the pictures it was made from are gone.

#include "vd_platform/fbx/vdp_fbx.h"

#include <cstdio>
#include <map>

namespace vdp {

namespace {

// The whole file, false when it cannot be read completely.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
	bytes.clear();
	FILE* file = std::fopen(path.c_str(), "rb");
	if (file == nullptr)
		return false;
	uint8_t chunk[65536];
	size_t count = 0;
	while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
		bytes.insert(bytes.end(), chunk, chunk + count);
	const bool complete = std::ferror(file) == 0;
	std::fclose(file);
	return complete && !bytes.empty();
}

} // namespace

FbxVideo* FbxVideo::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxVideo(scene, name) : nullptr;
}

int32_t FbxEmbedMedia(FbxScene& scene)
{
	std::vector<FbxFileTexture*> textures;
	for (const auto& object : scene.Objects()) {
		if (auto* texture = dynamic_cast<FbxFileTexture*>(object.get()))
			textures.push_back(texture);
	}
	int32_t unread = 0;
	// One clip per file, shared by the textures that show it.
	std::map<std::string, FbxVideo*> clips;
	for (FbxFileTexture* texture : textures) {
		if (texture->GetFileName().empty())
			continue;
		if (auto known = clips.find(texture->GetFileName()); known != clips.end()) {
			texture->ConnectSrcObject(known->second);
			continue;
		}
		std::vector<uint8_t> bytes;
		if (!ReadWholeFile(texture->GetFileName(), bytes)) {
			unread++;
			continue;
		}
		FbxVideo* video = FbxVideo::Create(&scene, texture->GetName().c_str());
		video->SetFileName(texture->GetFileName().c_str());
		video->SetContent(std::move(bytes));
		texture->ConnectSrcObject(video);
		clips.emplace(texture->GetFileName(), video);
	}
	return unread;
}

} // namespace vdp
