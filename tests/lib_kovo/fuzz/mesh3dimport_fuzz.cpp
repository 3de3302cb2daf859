// libFuzzer target: reads the input as an OBJ, an OFF and an MTL file and as a mesh block of the
// older text form into fresh meshes, then rebuilds their normals and edges, writes them in the
// older text form and reads them back. Nothing may crash, hang or leak, whatever the indices,
// counts and bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lib_kovo/geometry/k_mesh3d.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// One file per process, rewritten for every input.
const std::string& Mesh3DFuzzPath(const char* extension)
{
	static const std::string obj = "/tmp/kovo_mesh3d_fuzz_" + std::to_string(getpid()) + ".obj";
	static const std::string off = "/tmp/kovo_mesh3d_fuzz_" + std::to_string(getpid()) + ".off";
	return extension[1] == 'b' ? obj : off;
}

bool Mesh3DFuzzWrite(const std::string& path, const uint8_t* data, size_t size)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	const bool written = std::fwrite(data, 1, size, file) == size;
	return std::fclose(file) == 0 && written;
}

void Mesh3DFuzzRoundTrip(K_Mesh3D& mesh)
{
	mesh.RebuildNormals(true);
	mesh.RebuildEdgeList();
	VD_MemStream out;
	if (out.OpenForWriting(0) != 0)
		return;
	out.SetVersion(56);
	mesh.WriteLegacy(out);
	VD_MemStream in;
	if (in.OpenForReading(out.Data(), out.Size()) != 0)
		return;
	in.SetVersion(56);
	K_Mesh3D back;
	(void)back.ReadLegacy(in, "", nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 1 << 20)
		return 0;
	for (const char* extension : {"obj", "off"}) {
		const std::string& path = Mesh3DFuzzPath(extension);
		if (!Mesh3DFuzzWrite(path, data, size))
			return 0;
		K_Mesh3D mesh;
		if (extension[1] == 'b') {
			mesh.ImportOBJ(path.c_str());
			mesh.ImportMTL(path.c_str());
		} else {
			mesh.ImportOFF(path.c_str());
		}
		Mesh3DFuzzRoundTrip(mesh);
		std::remove(path.c_str());
	}
	// The input as a mesh block of the older text form, of a recent and of an old version.
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	for (const int32_t version : {56, 18}) {
		VD_MemStream in;
		if (in.OpenForReading(bytes.data(), static_cast<int32_t>(bytes.size())) != 0)
			return 0;
		in.SetVersion(version);
		K_Mesh3D mesh;
		(void)mesh.ReadLegacy(in, "", nullptr);
		Mesh3DFuzzRoundTrip(mesh);
	}
	return 0;
}
