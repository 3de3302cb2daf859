// Render workers' copies of the document, made in memory. The layer tree is copied by Clone
// (every layer kind's copy constructor) rather than written and read back, which took most of
// a copy's time; the document-level state, which is small, still goes through the document's
// own JSON, so that it is read exactly as a file or snapshot of the document would be. The
// copies are made side by side, each on a thread of its own: meanwhile the source is only read.
#include "lib_kovo/document/kovodoc.h"

#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_error.h"

std::vector<std::unique_ptr<KovoDoc>> KovoDoc::CopiesInMemory(int32_t count, int32_t version)
{
	std::vector<std::unique_ptr<KovoDoc>> copies;
	if (count < 1)
		return copies;
	// The layers are cloned at frame 0, as a snapshot writes them: what they derive from their
	// frame is then the state each copy's own frame 0 starts from.
	const int32_t savedFrame = fCurFrame;
	Refresh(0, false, false);
	KovoDocWriter writer;
	// The copies hold the very values of this document, not six decimals of them.
	writer.SetExactNumbers(true);
	(void)_WriteJson(writer, nullptr, false, nullptr, version, false);
	KovoDocReader parsed(SearchRoots(), nullptr);
	VD_Error* error = nullptr;
	const bool written = ParseWriterOutput(parsed, writer, &error);
	delete error;

	copies.resize(size_t(count));
	const auto make = [this, &parsed](std::unique_ptr<KovoDoc>& slot) {
		auto copy = std::make_unique<KovoDoc>();
		copy->SetSearchRoots(SearchRoots());
		copy->SetFilePath(fFilePath.c_str());
		// Each reads the one parsed text through a reader of its own.
		KovoDocReader reader(SearchRoots(), nullptr);
		if (!reader.ShareParsed(parsed))
			return;
		reader.SetInMemoryCopy(true);
		reader.SetReadsExactNumbers(true);
		copy->SetLoading(true);
		try {
			copy->_ReadJson(reader, false, fRoot.get());
		} catch (const std::exception&) {
			return;
		}
		copy->SetLoading(false);
		slot = std::move(copy);
	};
	if (written) {
		std::vector<std::thread> threads;
		for (std::unique_ptr<KovoDoc>& slot : copies) {
			try {
				threads.emplace_back(make, std::ref(slot));
			} catch (const std::system_error&) {
				make(slot);
			}
		}
		for (std::thread& thread : threads)
			thread.join();
	}
	Refresh(savedFrame, false, false);
	for (const std::unique_ptr<KovoDoc>& copy : copies) {
		if (copy == nullptr) {
			copies.clear();
			break;
		}
	}
	return copies;
}
