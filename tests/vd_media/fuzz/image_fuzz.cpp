// The still-image decoders under libFuzzer, in this process: the first byte picks the kind (PNG,
// JPEG, Targa, TIFF, BMP, WebP, OpenEXR), the rest is the file, decoded by the very work the
// decoding process does for a picture request (DecodePicture, as the program runs it for its own
// pictures), so that the fuzzer sees what the readers' code does with it. Photoshop files are the
// parser's target.
//
// The image library crashes, spins and exhausts memory on some files (a seed among them): that
// is what the wall around the decoding process is for, and it has a target of its own
// (image_wall_fuzz). Here, fuzzing a corpus runs in libFuzzer's fork mode, each job a child
// that a crash, a hang or a blow-up of memory ends and the next job replaces; what it found is
// written beside the system's temporary files and told, and the fuzzing goes on. Given a file
// alone, the target runs it here, as a fault is replayed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <FreeImage.h>

#include "../../support/fuzz_scratch.h"
#include "image_fuzz_kinds.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/wall/vd_decoderequest.h"
#include "vd_media/wall/vd_imagedecodewall.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	bool corpus = false;
	bool chosen = false;
	for (int i = 1; i < *argc; i++) {
		const char* word = (*argv)[i];
		if (word[0] != '-') {
			std::error_code error;
			corpus = corpus || std::filesystem::is_directory(word, error);
		} else if (std::strncmp(word, "-fork=", 6) == 0 || std::strncmp(word, "-jobs=", 6) == 0
		    || std::strncmp(word, "-merge=", 7) == 0 || std::strncmp(word, "-runs=0", 8) == 0) {
			chosen = true;
		}
	}
	// The jobs and merges of fork mode are children of this process, which hold the corpus too:
	// the variable tells them fork mode is chosen already.
	constexpr const char* kForked = "KOVO_IMAGE_FUZZ_FORKED";
	if (!corpus || chosen || std::getenv(kForked) != nullptr)
		return 0;
	setenv(kForked, "1", 1);
	// libFuzzer reads its flags after this; the words stay for the process's life.
	static std::vector<char*> words;
	static std::string found = "-artifact_prefix="
	    + (std::filesystem::temp_directory_path() / "kovo_image_fuzz-").string();
	static char fork[] = "-fork=1";
	static char crashes[] = "-ignore_crashes=1";
	static char timeouts[] = "-ignore_timeouts=1";
	static char ooms[] = "-ignore_ooms=1";
	words.assign(*argv, *argv + *argc);
	words.insert(words.begin() + 1, {fork, crashes, timeouts, ooms, found.data()});
	words.push_back(nullptr);
	*argc = int(words.size()) - 1;
	*argv = words.data();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// As the decoding process sets itself up; no decoding process is started.
	static const bool ready = [] {
		FreeImage_Initialise(TRUE);
		VD_ImageDecodeWall::KeepLibraryMessages();
		return true;
	}();
	(void)ready;
	if (size < 1)
		return 0;
	const char* kind = ImageFuzzKind(data[0]);
	if (std::strcmp(kind, "psd") == 0)
		return 0;
	const std::string& path = FuzzScratchWrite(kind, data + 1, size - 1);
	// The request the loader makes of the decoding process for a picture file.
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kPictureFile;
	request.format = ImageFormatForPath(path.c_str());
	request.maxSize = 64;
	request.SetPath(path.c_str());
	FILE* file = std::fopen(path.c_str(), "rb");
	if (file == nullptr)
		return 0;
	VD_BaseImage image;
	(void)VD_ImageDecodeWall::RunHere(request, image, file);
	std::fclose(file);
	return 0;
}
