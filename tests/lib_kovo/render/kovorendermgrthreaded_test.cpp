#include "lib_kovo/render/kovorendermgrthreaded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib_kovo/copy_test_documents.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/skeleton_test_util.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_platform/memory/vdp_memory.h"
#include "referencescene.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 54;
constexpr int32_t kLastFrame = 48;

void SetColour(AnimColor& channel, const rgb_color& colour)
{
	channel.SetValue(0, colour);
	channel.SetCurValue(AnimColor::FromRGB(colour));
}

// A vector layer with one square, filled and outlined.
std::unique_ptr<MeshLayer> SquareLayer(float half, const rgb_color& fill)
{
	std::unique_ptr<MeshLayer> layer = copytest::Square(half, fill);
	SetColour(layer->Mesh()->Shape(0)->fMyStyle.fLineCol, rgb_color {10, 20, 30, 255});
	return layer;
}

MeshLayer* AddSquareLayer(KovoDoc& document, float half, const rgb_color& fill)
{
	std::unique_ptr<MeshLayer> owned = SquareLayer(half, fill);
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	return layer;
}

// Two squares that move, turn and grow over 48 frames, so that every frame differs.
void BuildFixture(KovoDoc& document)
{
	document.SetDimensions(kWidth, kHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(kLastFrame);
	document.SetBackCol(rgb_color {240, 230, 200, 255});
	MeshLayer* moving = AddSquareLayer(document, 0.2f, rgb_color {200, 30, 40, 255});
	moving->fTranslation.SetValue(1, VD_Vector3(-0.6f, 0.1f, 0.0f));
	moving->fTranslation.SetValue(kLastFrame, VD_Vector3(0.6f, -0.1f, 0.0f));
	moving->fRotationZ.SetValue(1, 0.0f);
	moving->fRotationZ.SetValue(kLastFrame, 3.0f);
	MeshLayer* growing = AddSquareLayer(document, 0.1f, rgb_color {30, 90, 200, 200});
	growing->fScale.SetValue(1, VD_Vector3(0.5f, 0.5f, 1.0f));
	growing->fScale.SetValue(kLastFrame, VD_Vector3(2.0f, 1.5f, 1.0f));
	document.Refresh(0, false, true);
}

bool SamePixels(VD_BaseImage& a, VD_BaseImage& b)
{
	if (!a.HasPixels() || !b.HasPixels() || a.Width() != b.Width() || a.Height() != b.Height())
		return false;
	VD_PixelBuffer& pa = *a.Buffer();
	VD_PixelBuffer& pb = *b.Buffer();
	pa.EnsureRowBytes();
	pb.EnsureRowBytes();
	for (int32_t y = 0; y < pa.height; y++) {
		if (std::memcmp(pa.data + ptrdiff_t(y) * pa.rowBytes, pb.data + ptrdiff_t(y) * pb.rowBytes,
		        size_t(pa.width) * 4)
		    != 0)
			return false;
	}
	return true;
}


std::vector<char> ReadFileBytes(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<VD_BaseImage> Load(const fs::path& path)
{
	auto image = std::make_unique<VD_BaseImage>();
	if (LoadImageFile(path.c_str(), image.get(), 0, false, nullptr, false) != 0)
		return nullptr;
	return image;
}

// Drives a manager to its end, as the export windows do; false when it never ends.
bool Drive(KovoRenderMgrBase& manager)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (manager.RenderNext()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// Files of the run's temporary folder whose names start with the prefix.
std::vector<std::string> TempFilesStartingWith(const std::string& prefix)
{
	std::vector<std::string> found;
	for (const auto& entry : fs::directory_iterator(GetTempFolder().Buffer())) {
		const std::string name = entry.path().filename().string();
		if (name.rfind(prefix, 0) == 0)
			found.push_back(name);
	}
	return found;
}

// Records what reaches the writers, in order.
class RecordingMgr : public KovoThreadedRenderMgr {
public:
	struct Frame {
		int32_t number;
		std::unique_ptr<VD_BaseImage> pixels;
		float seconds;
	};
	std::vector<Frame> frames;
	int32_t maxPerCall = 0;
	int32_t thisCall = 0;

	bool RenderNext() override
	{
		thisCall = 0;
		const bool more = KovoThreadedRenderMgr::RenderNext();
		maxPerCall = std::max(maxPerCall, thisCall);
		return more;
	}

protected:
	bool _WriteMovieFrame(VD_PixelBuffer& frame, int32_t number) override
	{
		_Record(frame, number, 0.0f);
		return true;
	}
	void _WriteGifFrame(VD_PixelBuffer& frame, float seconds, int32_t number) override
	{
		_Record(frame, number, seconds);
	}

private:
	void _Record(VD_PixelBuffer& frame, int32_t number, float seconds)
	{
		auto copy = std::make_unique<VD_BaseImage>();
		copy->CopyFrom(frame);
		frames.push_back({number, std::move(copy), seconds});
		thisCall++;
	}
};

// Opens once as many workers as it needs have begun their first frame.
class WorkerGate {
public:
	explicit WorkerGate(int32_t needed) : fNeeded(needed) {}

	void Arrive()
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fArrived++;
		}
		fChanged.notify_all();
	}
	// Bounded, so that a render that never opens it fails its test instead of hanging.
	void Wait()
	{
		std::unique_lock<std::mutex> lock(fMutex);
		fChanged.wait_for(lock, std::chrono::seconds(30), [this]() { return fArrived >= fNeeded; });
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	int32_t fNeeded;
	int32_t fArrived = 0;
};

// A worker manager that draws no frame past its first before the gate opens: the first worker,
// which goes on drawing while the copies are read, would otherwise take the frames of a short
// or cheap range before the copies have any. It counts at the gate when it begins, if asked to.
class GatedMgr : public KovoRenderMgr {
public:
	GatedMgr(WorkerGate& gate, bool arrives) : fGate(gate), fArrives(arrives) {}
	int32_t Begin(ExportSettings* settings) override
	{
		const int32_t first = KovoRenderMgr::Begin(settings);
		fFirst = CurrentFrame();
		if (fArrives)
			fGate.Arrive();
		return first;
	}
	bool RenderNext() override
	{
		if (CurrentFrame() != fFirst)
			fGate.Wait();
		return KovoRenderMgr::RenderNext();
	}

private:
	WorkerGate& fGate;
	bool fArrives;
	int32_t fFirst = 0;
};

// A render whose workers each draw a frame of their own before any draws a second: every
// worker the render starts takes part.
class EveryWorkerDrawsMgr : public RecordingMgr {
public:
	explicit EveryWorkerDrawsMgr(int32_t workers) : fGate(workers) {}

protected:
	std::unique_ptr<KovoRenderMgr> _NewWorkerManager(int32_t /*index*/) override
	{
		return std::make_unique<GatedMgr>(fGate, true);
	}

private:
	WorkerGate fGate;
};

// A worker manager that throws on its first step, before its first frame can be complete: a
// frame may take a single step, so a later throw would let that frame through and the render
// would fail further on than the test expects.
class FailingMgr : public KovoRenderMgr {
public:
	explicit FailingMgr(WorkerGate& gate) : fGate(gate) {}
	int32_t Begin(ExportSettings* settings) override
	{
		const int32_t first = KovoRenderMgr::Begin(settings);
		fGate.Arrive();
		return first;
	}
	bool RenderNext() override { throw std::runtime_error("broken layer"); }

private:
	WorkerGate& fGate;
};

// The other workers wait for the broken one to have its first frame.
class BrokenWorkerMgr : public RecordingMgr {
protected:
	std::unique_ptr<KovoRenderMgr> _NewWorkerManager(int32_t index) override
	{
		if (index == 2)
			return std::make_unique<FailingMgr>(fGate);
		return std::make_unique<GatedMgr>(fGate, false);
	}

private:
	WorkerGate fGate {1};
};

class KovoThreadedRenderMgrTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		fSavedMaxThreads = KovoModelState::Instance().maxRenderThreads;
		KovoModelState::Instance().maxRenderThreads = 4;
		char pattern[] = "/tmp/kovo_threaded_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fDir = pattern;
		BuildFixture(fDoc);
	}

	void TearDown() override
	{
		KovoModelState::Instance().maxRenderThreads = fSavedMaxThreads;
		std::error_code ignored;
		fs::remove_all(fDir, ignored);
	}

	// Settings for frames first..last of the fixture into PNG files under the named folder.
	void Prepare(ExportSettings& settings, VD_BaseImage& target, const char* folder,
	    int32_t first = 1, int32_t last = kLastFrame)
	{
		ASSERT_EQ(target.Allocate(kWidth, kHeight, 32), 0);
		fs::create_directories(fDir / folder);
		settings.document = &fDoc;
		settings.targetImage = &target;
		settings.antialiasing = true;
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.savePath = VD_Path((fDir / folder / "frame.png").c_str());
		settings.startFrame = first;
		settings.endFrame = last;
	}

	// The single-threaded render of the same range, as reference files.
	void RenderReference(bool halfFps = false)
	{
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, "reference");
		settings.halfFps = halfFps;
		KovoRenderMgr manager;
		manager.Begin(&settings);
		ASSERT_TRUE(Drive(manager));
		fDoc.Refresh(0, false, true);
	}

	// The frames a single-threaded movie or GIF render hands to its writer, taken from the target
	// as each frame is finished.
	std::vector<std::unique_ptr<VD_BaseImage>> RenderDirectFrames(int32_t last)
	{
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, "unused", 1, last);
		settings.savePath = VD_Path();
		settings.renderingForParentMovie = true;
		KovoRenderMgr manager;
		manager.Begin(&settings);
		std::vector<std::unique_ptr<VD_BaseImage>> frames;
		int32_t frame = manager.CurrentFrame();
		for (;;) {
			const bool more = manager.RenderNext();
			if (!more || manager.CurrentFrame() != frame) {
				auto copy = std::make_unique<VD_BaseImage>();
				copy->CopyFrom(target);
				frames.push_back(std::move(copy));
				frame = manager.CurrentFrame();
			}
			if (!more)
				break;
		}
		fDoc.Refresh(0, false, true);
		return frames;
	}

	fs::path File(const char* folder, int32_t number) const
	{
		char name[32];
		std::snprintf(name, sizeof(name), "frame_%05d.png", number);
		return fDir / folder / name;
	}

	KovoDoc fDoc;
	fs::path fDir;
	int32_t fSavedMaxThreads = 4;
};

TEST(KovoThreadedRenderMgrWorkers, CountIsTheSmallestOfProcessorsFramesAndPreference)
{
	struct Case {
		int32_t start, end;
		bool halfFps;
		int32_t processors, maxThreads, expected;
	};
	const Case cases[] = {
	    {1, 3, false, 8, 4, 3}, // fewer frames than threads
	    {1, 4, true, 8, 4, 2}, // frames 1 and 3 at half rate
	    {1, 5, true, 8, 4, 3}, // 1, 3 and 5
	    {1, 10, false, 8, 4, 4}, {1, 100, false, 2, 4, 2},
	    {1, 100, false, 8, 0, 1}, // the preference is at least 1
	    {1, 100, false, 8, 16, 8}, // and at most the processors
	    {1, 1000, false, 64, 64, 32}, // the worker table's size
	    {1, 1, false, 8, 4, 1}, {5, 4, false, 8, 4, 0}, // an empty range
	};
	for (const Case& c : cases) {
		EXPECT_EQ(KovoThreadedRenderMgr::WorkersFor(
		              c.start, c.end, c.halfFps, c.processors, c.maxThreads),
		    c.expected)
		    << c.start << ".." << c.end << " half " << c.halfFps << " on " << c.processors;
	}
}

TEST(KovoThreadedRenderMgrWorkers, CopiesAreAddedOnlyWhereTheyPay)
{
	using Costs = KovoThreadedRenderMgr::CopyCosts;
	struct Case {
		const char* name;
		Costs costs;
		int32_t maxWorkers, expected;
		int64_t making = 0;
	};
	const Case cases[] = {
	    // Many cheap copies of a small document: every worker allowed pays.
	    {"long range, cheap copies", {47, 0.04, 0.05, 0.04}, 4, 4},
	    {"one worker allowed", {47, 0.04, 0.05, 0.04}, 1, 1},
	    // A wide document over a few frames: the copies cost more than the frames they take.
	    {"copies dearer than frames", {3, 1.1, 2.0, 1.5}, 4, 1},
	    {"the same over many frames", {47, 1.1, 2.0, 1.5}, 4, 4},
	    // Saving less than a tenth is not worth the estimate's error.
	    {"saves too little", {2, 1.0, 0.8, 0.3}, 4, 1},
	    {"no frame left", {0, 1.0, 0.0, 0.0}, 4, 1},
	    // A frame is never split: a copy with no frame of its own adds nothing.
	    {"free copies, one frame left", {1, 1.0, 0.0, 0.0}, 8, 1},
	    {"free copies, two frames left", {2, 1.0, 0.0, 0.0}, 8, 2},
	    {"frame time unknown", {10, 0.0, 0.0, 0.0}, 4, 1},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(KovoThreadedRenderMgr::WorkersThatPay(c.costs, c.maxWorkers), c.expected)
		    << c.name;
	}
}

TEST(KovoThreadedRenderMgrWorkers, CopiesKeepThePeakWithinHalfAsMuchAgain)
{
	constexpr int64_t kMiB = 1 << 20;
	struct Case {
		const char* name;
		int64_t peak, resident, snapshot, document, buffers;
		int32_t maxWorkers, expected;
		int64_t making = 0;
		bool firstReadsCopy = true;
		int64_t growth = 0;
	};
	const Case cases[] = {
	    // Frame buffers dearer than the document: they bound the count.
	    {"small document, large frames", 108, 85, 25, 13, 31, 4, 2},
	    // A snapshot many times the document: it bounds the count while the copies read.
	    {"wide document", 920, 173, 815, 109, 30, 8, 3},
	    {"no room left", 100, 150, 25, 13, 31, 4, 1},
	    {"room for every worker allowed", 1000, 100, 1, 1, 1, 4, 4},
	    {"one worker allowed", 1000, 100, 1, 1, 1, 1, 1},
	    // Its text and tree together, while it is made, would pass the bound: no copy at all,
	    // however little the copies would hold once it is parsed.
	    {"snapshot too dear to make", 108, 63, 20, 12, 17, 8, 1, 120},
	    {"snapshot affordable to make", 108, 63, 20, 12, 17, 8, 4, 45},
	    // A first worker that goes on drawing the caller's document reads no copy of it.
	    {"the first worker reads a copy", 108, 65, 20, 10, 20, 8, 3},
	    {"the first worker keeps its document", 108, 65, 20, 10, 20, 8, 4, 0, false},
	    // Every worker's buffers grow over the range, the first one's too.
	    {"buffers that grow", 108, 65, 20, 10, 20, 8, 3, 0, false, 5},
	    {"growth alone passes the bound", 108, 65, 20, 10, 20, 8, 1, 0, false, 40},
	};
	for (const Case& c : cases) {
		KovoThreadedRenderMgr::MemoryCosts costs;
		costs.peakBytes = c.peak * kMiB;
		costs.residentBytes = c.resident * kMiB;
		costs.makingBytes = c.making * kMiB;
		costs.snapshotBytes = c.snapshot * kMiB;
		costs.documentBytes = c.document * kMiB;
		costs.bufferBytes = c.buffers * kMiB;
		costs.firstReadsCopy = c.firstReadsCopy;
		costs.growthBytes = c.growth * kMiB;
		EXPECT_EQ(KovoThreadedRenderMgr::WorkersThatFit(costs, c.maxWorkers), c.expected)
		    << c.name;
	}
}

TEST(KovoThreadedRenderMgrWorkers, CopiesShareTheWritersThatRenderTheMostFrames)
{
	constexpr int64_t kMiB = 1 << 20;
	// The first worker keeps its document; a worker's buffers, its writing thread's 8 MiB copy
	// of the frame among them, grow by 5 MiB over the range.
	const auto costs = [](int64_t resident, int64_t document, int64_t buffers, int64_t growth) {
		KovoThreadedRenderMgr::MemoryCosts held;
		held.peakBytes = 108 * kMiB;
		held.residentBytes = resident * kMiB;
		held.snapshotBytes = 20 * kMiB;
		held.documentBytes = document * kMiB;
		held.bufferBytes = buffers * kMiB;
		held.growthBytes = growth * kMiB;
		held.firstReadsCopy = false;
		return held;
	};
	struct Case {
		const char* name;
		KovoThreadedRenderMgr::MemoryCosts held;
		bool measured;
		int64_t writer;
		int32_t processors, wanted, workers, writers;
	};
	const Case cases[] = {
	    // 98 MiB of room: three copies of 23 MiB and a writer, where two writers would not fit.
	    {"memory for four workers and a writer", costs(64, 4, 27, 5), true, 8, 15, 8, 4, 1},
	    {"unmeasured, eight processors", costs(64, 4, 27, 5), false, 8, 8, 4, 4, 2},
	    // Every processor has a worker: the copies encode their frames themselves.
	    {"unmeasured, four processors", costs(64, 4, 27, 5), false, 8, 4, 4, 4, 0},
	    {"unmeasured, two processors", costs(64, 4, 27, 5), false, 8, 2, 2, 2, 0},
	    {"no room for a copy", costs(150, 4, 27, 5), true, 8, 15, 8, 1, 0},
	    // A writer would hold more than a copy: the copies encode their own frames.
	    {"frames dearer than copies", costs(64, 1, 70, 0), true, 64, 15, 8, 8, 0},
	};
	for (const Case& c : cases) {
		const KovoThreadedRenderMgr::CopyWriting plan = KovoThreadedRenderMgr::SharedWritersFor(
		    c.held, c.measured, c.writer * kMiB, c.processors, c.wanted);
		EXPECT_EQ(plan.workers, c.workers) << c.name;
		EXPECT_EQ(plan.writers, c.writers) << c.name;
	}
}

// Copies that cost far more than the frames left are never made: the range renders on the
// first worker alone, in the caller's document, which stands at the range's last frame.
TEST_F(KovoThreadedRenderMgrTest, AShortRangeOfADearDocumentRendersOnOneWorker)
{
	vdp::ProcessMemory memory;
	if (!vdp::ReadProcessMemory(memory) || memory.heapBytes < 0)
		GTEST_SKIP() << "the allocator does not tell what the heap holds (a sanitizer's)";
	RenderReference();
	// Heap bytes for a copy of the wide document, enough that writing one would take longer than
	// the whole range.
	std::vector<char> bulk(size_t(256) << 20, 1);
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "dear", 1, 3);
	KovoThreadedRenderMgr manager;
	manager.SetProcessorCount(8);
	manager.Begin(&settings);
	ASSERT_TRUE(Drive(manager));
	EXPECT_FALSE(manager.Failed()) << manager.FailureText();
	EXPECT_EQ(manager.WorkerCount(), 1);
	EXPECT_EQ(fDoc.CurFrame(), 3);
	for (int32_t frame = 1; frame <= 3; frame++) {
		auto expected = Load(File("reference", frame));
		auto got = Load(File("dear", frame));
		ASSERT_NE(got, nullptr) << frame;
		EXPECT_TRUE(SamePixels(*expected, *got)) << "frame " << frame;
	}
	EXPECT_EQ(bulk[bulk.size() - 1], 1);
}

TEST_F(KovoThreadedRenderMgrTest, FourWorkersRenderTheSamePixelsAsOne)
{
	struct Variant {
		const char* name;
		void (*adjust)(ExportSettings& settings);
	};
	const Variant variants[] = {
	    {"plain", [](ExportSettings&) {}},
	    {"drawmode", [](ExportSettings& s) { s.useDrawMode = true; }},
	    {"effects",
	        [](ExportSettings& s) {
		        s.shapeEffects = true;
		        s.layerEffects = true;
	        }},
	};
	for (const Variant& variant : variants) {
		SCOPED_TRACE(variant.name);
		const std::string reference = std::string(variant.name) + "_reference";
		const std::string threaded = std::string(variant.name) + "_threaded";
		{
			ExportSettings settings;
			VD_BaseImage target;
			Prepare(settings, target, reference.c_str());
			variant.adjust(settings);
			KovoRenderMgr manager;
			manager.Begin(&settings);
			ASSERT_TRUE(Drive(manager));
			fDoc.Refresh(0, false, true);
		}
		auto first = Load(File(reference.c_str(), 1));
		auto last = Load(File(reference.c_str(), kLastFrame));
		ASSERT_NE(first, nullptr);
		ASSERT_NE(last, nullptr);
		ASSERT_FALSE(SamePixels(*first, *last)) << "the fixture does not move";

		// Eight processors: the copies share two writing threads and encode a frame themselves
		// where neither is free; four: too few for a writing thread, they encode their PNG frames
		// in their frames' own memory; two, as CI has: two workers, the copy encoding in place.
		for (const int32_t processors : {8, 4, 2}) {
			SCOPED_TRACE(processors);
			const std::string folder = threaded + std::to_string(processors);
			ExportSettings settings;
			VD_BaseImage target;
			Prepare(settings, target, folder.c_str());
			variant.adjust(settings);
			const uint32_t qualityFlags = KovoModelState::Instance().displayQualityFlags;
			EveryWorkerDrawsMgr manager(std::min(processors, 4));
			manager.SetProcessorCount(processors);
			manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
			EXPECT_EQ(manager.Begin(&settings), 1);
			ASSERT_TRUE(Drive(manager));
			// Draw-mode steps leave the process-wide flags as they found them.
			EXPECT_EQ(KovoModelState::Instance().displayQualityFlags, qualityFlags);
			EXPECT_EQ(manager.WorkerCount(), std::min(processors, 4));
			// Squares' frames each stand alone: their copies are made in memory.
			EXPECT_EQ(manager.CopiesMade(), KovoThreadedRenderMgr::CopyKind::kInMemory);
			EXPECT_FALSE(manager.Failed()) << manager.FailureText();
			for (int32_t frame = 1; frame <= kLastFrame; frame++) {
				auto expected = Load(File(reference.c_str(), frame));
				auto got = Load(File(folder.c_str(), frame));
				ASSERT_NE(got, nullptr) << frame;
				EXPECT_TRUE(SamePixels(*expected, *got)) << "frame " << frame;
				// However a worker encoded it, the file is the one a single thread writes.
				EXPECT_TRUE(ReadFileBytes(File(reference.c_str(), frame))
				    == ReadFileBytes(File(folder.c_str(), frame)))
				    << "frame " << frame;
			}
			for (const auto& entry : fs::directory_iterator(fDir / folder))
				EXPECT_EQ(entry.path().filename().string().find(".temp"), std::string::npos)
				    << entry.path();
			// The first worker rendered the caller's document itself, up to where the copies
			// were made: it stands at a frame of the range.
			EXPECT_GE(fDoc.CurFrame(), 1);
			EXPECT_LE(fDoc.CurFrame(), kLastFrame);
			EXPECT_FLOAT_EQ(manager.RenderedFraction(-1), 1.0f);
			fDoc.Refresh(0, false, true);
		}
	}
}

// A caller waiting between RenderNext calls is woken by every worker's end and by every movie or
// GIF frame kept for the writer: none of its waits runs out, however long it may be.
TEST_F(KovoThreadedRenderMgrTest, WaitingForProgressWakesAtEachWorkersEndAndKeptFrame)
{
	for (const bool movie : {false, true}) {
		SCOPED_TRACE(movie ? "kept frames" : "files");
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, movie ? "kept" : "files");
		VD_GifWriter writer;
		if (movie) {
			settings.savePath = VD_Path((fDir / "progress.gif").c_str());
			settings.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
			settings.gifWriter = &writer;
		}
		RecordingMgr manager;
		manager.SetProcessorCount(4);
		manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
		manager.Begin(&settings);
		int32_t waits = 0;
		while (manager.RenderNext()) {
			EXPECT_TRUE(manager.WaitForProgress(std::chrono::minutes(10)));
			waits++;
		}
		EXPECT_FALSE(manager.Failed()) << manager.FailureText();
		EXPECT_GE(waits, 1);
		if (movie)
			EXPECT_EQ(manager.frames.size(), size_t(kLastFrame));
		else
			EXPECT_TRUE(fs::is_regular_file(File("files", kLastFrame)));
		// Nothing runs any more: the wait answers at once.
		EXPECT_TRUE(manager.WaitForProgress(std::chrono::minutes(10)));
		fDoc.Refresh(0, false, true);
	}
}

// One simulation runs in one document, frame after frame: a range where a group runs a live
// physics world renders on one worker; a range before the world starts renders on several.
TEST_F(KovoThreadedRenderMgrTest, LivePhysicsRendersOnOneWorker)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	fDoc.AddLayer(std::move(owned));
	group->fPhysicsSwitch.SetValue(20, true);
	struct Case {
		int32_t first;
		int32_t last;
		bool baked;
		int32_t workers;
	};
	for (const Case& c : {Case {1, 8, false, 4}, Case {15, 30, false, 1}, Case {25, 32, false, 1},
	         Case {15, 30, true, 4}}) {
		group->UseBakedPhysics(c.baked);
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, "physics", c.first, c.last);
		KovoThreadedRenderMgr manager;
		manager.SetProcessorCount(8);
		manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
		manager.Begin(&settings);
		ASSERT_TRUE(Drive(manager));
		EXPECT_EQ(manager.WorkerCount(), c.workers) << c.first << " " << c.baked;
		EXPECT_FALSE(manager.Failed()) << manager.FailureText();
		EXPECT_TRUE(fs::exists(File("physics", c.last))) << c.last;
		// A lone worker ran the simulation in the caller's document, not in a copy.
		if (c.workers == 1) {
			EXPECT_EQ(fDoc.CurFrame(), c.last) << c.first;
		}
	}
}

TEST_F(KovoThreadedRenderMgrTest, HalfRateFilesAreNumberedWithoutGaps)
{
	ExportSettings reference;
	VD_BaseImage referenceTarget;
	Prepare(reference, referenceTarget, "reference", 1, 10);
	reference.halfFps = true;
	KovoRenderMgr single;
	single.Begin(&reference);
	ASSERT_TRUE(Drive(single));

	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "threaded", 1, 10);
	settings.halfFps = true;
	KovoModelState::Instance().maxRenderThreads = 2;
	EveryWorkerDrawsMgr manager(2);
	manager.SetProcessorCount(8);
	manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
	manager.Begin(&settings);
	ASSERT_TRUE(Drive(manager));
	EXPECT_EQ(manager.WorkerCount(), 2);
	for (int32_t number = 1; number <= 5; number++) {
		auto expected = Load(File("reference", number));
		auto threaded = Load(File("threaded", number));
		ASSERT_NE(expected, nullptr) << number;
		ASSERT_NE(threaded, nullptr) << number;
		EXPECT_TRUE(SamePixels(*expected, *threaded)) << number;
	}
	EXPECT_FALSE(fs::exists(File("threaded", 6)));
}

TEST_F(KovoThreadedRenderMgrTest, AnimatedGifFramesReachTheWriterInOrder)
{
	const auto direct = RenderDirectFrames(kLastFrame);
	ASSERT_EQ(direct.size(), size_t(kLastFrame));
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "unused");
	settings.savePath = VD_Path((fDir / "threadedgif.gif").c_str());
	settings.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
	VD_GifWriter writer;
	settings.gifWriter = &writer;
	VD_BaseImage preview;
	ASSERT_EQ(preview.Allocate(kWidth, kHeight, 32), 0);
	RecordingMgr manager;
	manager.SetProcessorCount(8);
	manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
	manager.SetPreviewImage(&preview);
	manager.Begin(&settings);
	ASSERT_TRUE(Drive(manager));
	EXPECT_FALSE(manager.Failed()) << manager.FailureText();
	// Worker 0 shows each frame it renders in the preview: the last is one of the range's.
	EXPECT_TRUE(std::any_of(direct.begin(), direct.end(),
	    [&](const std::unique_ptr<VD_BaseImage>& frame) { return SamePixels(preview, *frame); }));

	ASSERT_EQ(manager.frames.size(), size_t(kLastFrame));
	for (int32_t i = 0; i < kLastFrame; i++) {
		const RecordingMgr::Frame& frame = manager.frames[size_t(i)];
		EXPECT_EQ(frame.number, i + 1);
		EXPECT_FLOAT_EQ(frame.seconds, 1.0f / fDoc.Fps());
		EXPECT_TRUE(SamePixels(*frame.pixels, *direct[size_t(i)])) << "frame " << i + 1;
	}
	EXPECT_EQ(manager.WrittenFrame(), kLastFrame + 1);
	EXPECT_FLOAT_EQ(manager.WrittenFraction(), 1.0f);
	EXPECT_TRUE(TempFilesStartingWith("threadedgif_").empty());
}

TEST_F(KovoThreadedRenderMgrTest, MovieFramesGoOverAtMostFivePerCallAndLeaveNoTemporaryFile)
{
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "unused", 1, 24);
	settings.savePath = VD_Path((fDir / "threadedmovie.mp4").c_str());
	settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	VD_MovieWriter writer;
	settings.movieWriter = &writer;
	RecordingMgr manager;
	manager.SetProcessorCount(8);
	manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
	manager.Begin(&settings);
	ASSERT_TRUE(Drive(manager));
	EXPECT_FALSE(manager.Failed()) << manager.FailureText();
	ASSERT_EQ(manager.frames.size(), 24u);
	for (int32_t i = 0; i < 24; i++)
		EXPECT_EQ(manager.frames[size_t(i)].number, i + 1);
	EXPECT_LE(manager.maxPerCall, KovoThreadedRenderMgr::kMovieFramesPerCall);
	EXPECT_TRUE(TempFilesStartingWith("threadedmovie_").empty());
}

TEST_F(KovoThreadedRenderMgrTest, FailedWorkerEndsTheRenderWithAnError)
{
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "unused");
	settings.savePath = VD_Path((fDir / "brokenmovie.mp4").c_str());
	settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	VD_MovieWriter writer;
	settings.movieWriter = &writer;
	BrokenWorkerMgr manager;
	manager.SetProcessorCount(8);
	manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
	manager.Begin(&settings);
	// Ends instead of waiting for the frames the broken worker will never render.
	ASSERT_TRUE(Drive(manager));
	EXPECT_TRUE(manager.Failed());
	EXPECT_NE(manager.FailureText().find("broken layer"), std::string::npos);
	// Whatever reached the writer came in order and stopped before the first missing frame.
	EXPECT_LT(manager.frames.size(), size_t(kLastFrame));
	for (size_t i = 0; i < manager.frames.size(); i++)
		EXPECT_EQ(manager.frames[i].number, int32_t(i) + 1);
	EXPECT_TRUE(TempFilesStartingWith("brokenmovie_").empty());
}

TEST_F(KovoThreadedRenderMgrTest, StopEndsEveryWorkerAndRemovesTemporaryFrames)
{
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "unused");
	settings.savePath = VD_Path((fDir / "stoppedgif.gif").c_str());
	VD_GifWriter writer;
	settings.gifWriter = &writer;
	RecordingMgr manager;
	manager.SetProcessorCount(8);
	manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
	manager.SetPaused(1);
	manager.Begin(&settings);
	EXPECT_TRUE(manager.RenderNext());
	EXPECT_TRUE(manager.RenderNext());
	// Paused workers render nothing.
	EXPECT_TRUE(manager.frames.empty());
	manager.Stop();
	EXPECT_FALSE(manager.RenderNext());
	EXPECT_FALSE(manager.Failed());
	EXPECT_TRUE(TempFilesStartingWith("stoppedgif_").empty());
}

TEST_F(KovoThreadedRenderMgrTest, SingleLayerRenderUsesTheCopiesOwnLayer)
{
	ExportSettings reference;
	VD_BaseImage referenceTarget;
	Prepare(reference, referenceTarget, "reference", 1, 8);
	reference.layer = fDoc.Layer(1);
	KovoRenderMgr single;
	single.Begin(&reference);
	ASSERT_TRUE(Drive(single));
	fDoc.Refresh(0, false, true);

	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "threaded", 1, 8);
	settings.layer = fDoc.Layer(1);
	KovoThreadedRenderMgr manager;
	manager.SetProcessorCount(8);
	manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
	manager.Begin(&settings);
	ASSERT_TRUE(Drive(manager));
	EXPECT_FALSE(manager.Failed()) << manager.FailureText();
	for (int32_t frame = 1; frame <= 8; frame++) {
		auto expected = Load(File("reference", frame));
		auto threaded = Load(File("threaded", frame));
		ASSERT_NE(threaded, nullptr) << frame;
		EXPECT_TRUE(SamePixels(*expected, *threaded)) << frame;
	}
}

TEST_F(KovoThreadedRenderMgrTest, LayerOutsideTheDocumentIsRefused)
{
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "threaded", 1, 8);
	MeshLayer stranger;
	settings.layer = &stranger;
	KovoThreadedRenderMgr manager;
	manager.Begin(&settings);
	EXPECT_FALSE(manager.RenderNext());
	EXPECT_TRUE(manager.Failed());
	EXPECT_FALSE(fs::exists(File("threaded", 1)));
}

TEST(KovoThreadedRenderMgrIdle, QueriesWithoutARenderAnswerZero)
{
	KovoThreadedRenderMgr manager;
	EXPECT_FALSE(manager.RenderNext());
	EXPECT_EQ(manager.CurrentFrame(), 0);
	EXPECT_EQ(manager.WorkerCount(), 0);
	EXPECT_FLOAT_EQ(manager.RenderedFraction(-1), 0.0f);
	manager.Stop();
}

} // namespace

namespace {

std::vector<std::string> FileNames(const fs::path& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

// Either manager gives the same files and the same outcome for the ranges and documents that
// are easy to get wrong; a range without a frame is an error, not an empty success.
TEST_F(KovoThreadedRenderMgrTest, BothManagersAgreeOnEmptyAndShortRenders)
{
	const struct {
		const char* name;
		bool withoutLayers;
		int32_t first, last;
		std::vector<std::string> files;
		bool fails;
	} kCases[] = {
	    {"reversed", false, 5, 2, {}, true},
	    {"oneframe", false, 3, 3, {"frame_00003.png"}, false},
	    {"nolayers", true, 1, 2, {"frame_00001.png", "frame_00002.png"}, false},
	};
	for (const auto& row : kCases) {
		SCOPED_TRACE(row.name);
		KovoDoc empty;
		empty.SetDimensions(kWidth, kHeight);
		for (const bool threaded : {false, true}) {
			const std::string folder = std::string(row.name) + (threaded ? "_mt" : "_st");
			ExportSettings settings;
			VD_BaseImage target;
			Prepare(settings, target, folder.c_str(), row.first, row.last);
			if (row.withoutLayers)
				settings.document = &empty;
			std::unique_ptr<KovoRenderMgrBase> manager;
			if (threaded) {
				auto owned = std::make_unique<KovoThreadedRenderMgr>();
				owned->SetProcessorCount(4);
				owned->SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
				manager = std::move(owned);
			} else {
				manager = std::make_unique<KovoRenderMgr>();
			}
			manager->Begin(&settings);
			ASSERT_TRUE(Drive(*manager));
			EXPECT_EQ(manager->Failed(), row.fails) << threaded << " " << manager->FailureText();
			if (row.fails) {
				EXPECT_EQ(manager->FailureKind(), KovoRenderMgrBase::Failure::kEmptyRange);
			}
			EXPECT_EQ(FileNames(fDir / folder), row.files) << threaded;
			fDoc.Refresh(0, false, true);
		}
	}
}

namespace {

constexpr int32_t kSimulatedFrames = 12;

// A bone layer whose root turns back and forth while its dynamic tail bone swings behind it; a
// square rides on the tail.
std::unique_ptr<BoneLayer> SwingingBoneLayer()
{
	auto layer = std::make_unique<BoneLayer>();
	K_Skeleton& skeleton = *layer->Skeleton();
	K_Bone* root = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 0.25f);
	root->fAnimAngle.SetValue(4, 1.2f);
	root->fAnimAngle.SetValue(8, -0.6f);
	K_Bone* tail = AddRestBone(skeleton, 0, VD_Vector2(0.25f, 0.0f), 0.0f, 0.3f);
	tail->fBoneDynamics.SetValue(0, true);
	std::unique_ptr<MeshLayer> square = SquareLayer(0.06f, rgb_color {40, 160, 60, 255});
	square->fTranslation.SetValue(0, VD_Vector3(0.5f, 0.0f, 0.0f));
	square->SetLayerParentBone(1);
	layer->AddLayer(std::move(square), true);
	return layer;
}

// A seeded particle layer (full-speed start) showing the source.
ParticleLayer* AddSpray(KovoDoc& document, std::unique_ptr<KovoLayer> source)
{
	auto owned = std::make_unique<ParticleLayer>();
	ParticleLayer* particles = owned.get();
	document.AddLayer(std::move(owned));
	particles->AddLayer(std::move(source), true);
	particles->SetRandomSeed(7);
	particles->SetNumParticles(60, 20);
	particles->SetLifetime(24);
	particles->SetSourceDimensions(VD_Vector3(0.6f, 0.2f, 0.0f));
	particles->SetVelocity(1.2f, 0.6f);
	particles->SetDirection(1.5707964f, 0.8f);
	particles->FinalizeSettings();
	return particles;
}

// A square falling onto a floor in a group's live physics world.
void AddFallingSquare(KovoDoc& document)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* world = owned.get();
	document.AddLayer(std::move(owned));
	world->fPhysicsSwitch.SetValue(1, true);
	std::unique_ptr<MeshLayer> floor = SquareLayer(0.5f, rgb_color {90, 90, 90, 255});
	floor->fTranslation.SetValue(0, VD_Vector3(0.0f, -0.9f, 0.0f));
	floor->PhysicsOptions().fStaticBody = true;
	world->AddLayer(std::move(floor), true);
	std::unique_ptr<MeshLayer> square = SquareLayer(0.1f, rgb_color {210, 20, 20, 255});
	square->fTranslation.SetValue(0, VD_Vector3(0.05f, 0.3f, 0.0f));
	square->fRotationZ.SetValue(0, 0.4f);
	world->AddLayer(std::move(square), true);
}

enum class KovoThreadedSimulation { kParticles, kBoneDynamics, kParticleBones, kPhysics };

void BuildSimulation(KovoDoc& document, KovoThreadedSimulation kind)
{
	document.SetDimensions(kWidth, kHeight);
	document.SetFps(30.0f);
	document.SetStartFrame(1);
	document.SetEndFrame(kSimulatedFrames);
	document.SetBackCol(rgb_color {240, 230, 200, 255});
	switch (kind) {
	case KovoThreadedSimulation::kParticles:
		AddSpray(document, SquareLayer(0.03f, rgb_color {200, 30, 40, 255}));
		break;
	case KovoThreadedSimulation::kBoneDynamics: {
		auto owned = SwingingBoneLayer();
		// The layer moves too, so that the tail lags behind its base.
		owned->fTranslation.SetValue(1, VD_Vector3(-0.5f, 0.0f, 0.0f));
		owned->fTranslation.SetValue(kSimulatedFrames, VD_Vector3(0.5f, 0.2f, 0.0f));
		document.AddLayer(std::move(owned));
		break;
	}
	case KovoThreadedSimulation::kParticleBones:
		AddSpray(document, SwingingBoneLayer());
		break;
	case KovoThreadedSimulation::kPhysics:
		AddFallingSquare(document);
		break;
	}
	document.Refresh(0, false, true);
}

} // namespace

// Layers that simulate from frame to frame (particles, bone dynamics, particles showing a bone
// layer's dynamics, a physics world) look the same whichever worker renders a frame, and whether
// the frames between were rendered or only stepped.
TEST_F(KovoThreadedRenderMgrTest, SimulatingLayersRenderTheSamePixelsOnFourWorkersAsOnOne)
{
	const struct {
		const char* name;
		KovoThreadedSimulation kind;
		int32_t workers;
		// Their frames do not each stand alone: the copies are read from a snapshot.
		KovoThreadedRenderMgr::CopyKind copies;
	} kinds[] = {
	    {"particles", KovoThreadedSimulation::kParticles, 4,
	        KovoThreadedRenderMgr::CopyKind::kSnapshot},
	    {"bones", KovoThreadedSimulation::kBoneDynamics, 4,
	        KovoThreadedRenderMgr::CopyKind::kSnapshot},
	    {"particlebones", KovoThreadedSimulation::kParticleBones, 4,
	        KovoThreadedRenderMgr::CopyKind::kSnapshot},
	    // A live world runs in one document: the range renders on one worker.
	    {"physics", KovoThreadedSimulation::kPhysics, 1, KovoThreadedRenderMgr::CopyKind::kNone},
	};
	for (const auto& kind : kinds) {
		SCOPED_TRACE(kind.name);
		const std::string one = std::string(kind.name) + "_one";
		const std::string four = std::string(kind.name) + "_four";
		{
			KovoDoc document;
			BuildSimulation(document, kind.kind);
			ExportSettings settings;
			VD_BaseImage target;
			Prepare(settings, target, one.c_str(), 1, kSimulatedFrames);
			settings.document = &document;
			KovoRenderMgr manager;
			manager.Begin(&settings);
			ASSERT_TRUE(Drive(manager));
		}
		{
			KovoDoc document;
			BuildSimulation(document, kind.kind);
			ExportSettings settings;
			VD_BaseImage target;
			Prepare(settings, target, four.c_str(), 1, kSimulatedFrames);
			settings.document = &document;
			KovoThreadedRenderMgr manager;
			manager.SetProcessorCount(8);
			manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
			manager.Begin(&settings);
			ASSERT_TRUE(Drive(manager));
			EXPECT_EQ(manager.WorkerCount(), kind.workers);
			EXPECT_EQ(manager.CopiesMade(), kind.copies);
			EXPECT_FALSE(manager.Failed()) << manager.FailureText();
		}
		auto first = Load(File(one.c_str(), 1));
		auto last = Load(File(one.c_str(), kSimulatedFrames));
		ASSERT_NE(first, nullptr);
		ASSERT_NE(last, nullptr);
		ASSERT_FALSE(SamePixels(*first, *last)) << "the fixture does not move";
		for (int32_t frame = 1; frame <= kSimulatedFrames; frame++) {
			auto expected = Load(File(one.c_str(), frame));
			auto got = Load(File(four.c_str(), frame));
			ASSERT_NE(expected, nullptr) << frame;
			ASSERT_NE(got, nullptr) << frame;
			EXPECT_TRUE(SamePixels(*expected, *got)) << "frame " << frame;
		}
	}
}

namespace {

// Records the document every step of the first worker draws, and at which frame.
class StepRecordingMgr : public GatedMgr {
public:
	struct Step {
		int32_t frame;
		const KovoDoc* document;
	};
	std::vector<Step>& steps;

	// Counts at the gate once it has taken a frame after its first, so that the copies draw no
	// second frame before it has one: on a busy machine they could take them all meanwhile.
	StepRecordingMgr(std::vector<Step>& into, WorkerGate& gate)
	    : GatedMgr(gate, false)
	    , steps(into)
	    , fGate(gate)
	{
	}
	int32_t Begin(ExportSettings* settings) override
	{
		fWatched = settings;
		const int32_t first = GatedMgr::Begin(settings);
		fFirst = CurrentFrame();
		return first;
	}
	bool RenderNext() override
	{
		if (!fArrived && CurrentFrame() != fFirst) {
			fArrived = true;
			fGate.Arrive();
		}
		return GatedMgr::RenderNext();
	}
	bool RenderStep() override
	{
		steps.push_back({CurrentFrame(), fWatched->document});
		return KovoRenderMgr::RenderStep();
	}

private:
	ExportSettings* fWatched = nullptr;
	WorkerGate& fGate;
	int32_t fFirst = 0;
	bool fArrived = false;
};

class FirstWorkerWatchingMgr : public KovoThreadedRenderMgr {
public:
	std::vector<StepRecordingMgr::Step> steps;

protected:
	std::unique_ptr<KovoRenderMgr> _NewWorkerManager(int32_t index) override
	{
		if (index == 0)
			return std::make_unique<StepRecordingMgr>(steps, fGate);
		return std::make_unique<GatedMgr>(fGate, true);
	}

private:
	WorkerGate fGate {4};
};

} // namespace

namespace {

// Tells the render the memory figures of a document whose copies each hold 100 MiB / 3 of heap:
// 40 MiB resident and 100 MiB peak as the render starts, 64 KiB of heap (copies cost next to
// nothing to make), 10 MiB more of heap after the first frame, 5 MiB for the parsed snapshot.
class ScriptedMemoryMgr : public KovoThreadedRenderMgr {
protected:
	bool _ReadMemory(MemoryMoment moment, vdp::ProcessMemory& memory) override
	{
		constexpr int64_t kMiB = 1 << 20;
		memory.peakResidentBytes = 100 * kMiB;
		switch (moment) {
		case MemoryMoment::kStart:
			memory.residentBytes = 40 * kMiB;
			memory.heapBytes = 64 << 10;
			break;
		case MemoryMoment::kFirstFrame:
			memory.residentBytes = 50 * kMiB;
			memory.heapBytes = 10 * kMiB + (64 << 10);
			break;
		case MemoryMoment::kParsed:
			memory.residentBytes = 55 * kMiB;
			memory.heapBytes = 11 * kMiB;
			break;
		case MemoryMoment::kCopiesRead:
			memory.residentBytes = 155 * kMiB;
			memory.heapBytes = 111 * kMiB;
			break;
		case MemoryMoment::kCopiedInMemory:
			// Three copies made in memory beside the first frame's heap.
			memory.residentBytes = 155 * kMiB;
			memory.heapBytes = 10 * kMiB + (64 << 10) + 100 * kMiB;
			break;
		}
		return true;
	}
};

} // namespace

// Copies read before they were weighed, more than fit once weighed, let their documents go
// without drawing: three copies of 33 MiB read (each weighed as 42 MiB resident) and frame
// buffers of 12 MiB each (the first frame's 10 MiB of heap and a frame) leave room within
// 150 MiB for one copy beside the first worker.
TEST_F(KovoThreadedRenderMgrTest, CopiesReadBeyondWhatFitsDrawNothing)
{
	// Frames large enough that copies pay however fast this machine draws.
	constexpr int32_t kLargeWidth = 960;
	constexpr int32_t kLargeHeight = 540;
	fDoc.SetDimensions(kLargeWidth, kLargeHeight);
	{
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, "reference");
		ASSERT_EQ(target.Allocate(kLargeWidth, kLargeHeight, 32), 0);
		KovoRenderMgr manager;
		manager.Begin(&settings);
		ASSERT_TRUE(Drive(manager));
		fDoc.Refresh(0, false, true);
	}
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "weighed");
	ASSERT_EQ(target.Allocate(kLargeWidth, kLargeHeight, 32), 0);
	ScriptedMemoryMgr manager;
	manager.SetProcessorCount(8);
	manager.Begin(&settings);
	ASSERT_TRUE(Drive(manager));
	EXPECT_FALSE(manager.Failed()) << manager.FailureText();
	EXPECT_EQ(manager.WorkerCount(), 2);
	for (int32_t frame = 1; frame <= kLastFrame; frame++) {
		EXPECT_TRUE(ReadFileBytes(File("reference", frame)) == ReadFileBytes(File("weighed", frame)))
		    << "frame " << frame;
	}
}

// A frame file that cannot be written fails the render with why, whichever worker drew it and
// whoever encoded it: a folder stands where a frame's file would go.
TEST_F(KovoThreadedRenderMgrTest, AFrameFileThatCannotBeWrittenFailsTheRender)
{
	for (const int32_t blocked : {2, 30, kLastFrame}) {
		SCOPED_TRACE(blocked);
		const std::string folder = "blocked" + std::to_string(blocked);
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, folder.c_str());
		fs::create_directories(File(folder.c_str(), blocked));
		KovoThreadedRenderMgr manager;
		manager.SetProcessorCount(8);
		manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
		manager.Begin(&settings);
		ASSERT_TRUE(Drive(manager));
		EXPECT_TRUE(manager.Failed());
		EXPECT_EQ(manager.FailureKind(), KovoRenderMgrBase::Failure::kWrite);
		EXPECT_NE(manager.FailureText().find(File(folder.c_str(), blocked).string()),
		    std::string::npos)
		    << manager.FailureText();
		for (const auto& entry : fs::directory_iterator(fDir / folder))
			EXPECT_EQ(entry.path().filename().string().find(".temp"), std::string::npos)
			    << entry.path();
		fDoc.Refresh(0, false, true);
	}
}

// A document whose frames are each drawn from their frame alone is drawn by the first worker
// from start to end, the copies made beside it; one that simulates goes to frame 0 and back as
// the snapshot is written, and the first worker then draws a copy too.
TEST_F(KovoThreadedRenderMgrTest, TheFirstWorkerKeepsDrawingADocumentWithoutSimulations)
{
	for (const bool simulating : {false, true}) {
		SCOPED_TRACE(simulating ? "particles" : "moving squares");
		KovoDoc particles;
		KovoDoc* document = &fDoc;
		int32_t last = kLastFrame;
		if (simulating) {
			BuildSimulation(particles, KovoThreadedSimulation::kParticles);
			document = &particles;
			last = kSimulatedFrames;
		}
		const std::string folder = simulating ? "watched_particles" : "watched_squares";
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, folder.c_str(), 1, last);
		settings.document = document;
		FirstWorkerWatchingMgr manager;
		manager.SetProcessorCount(8);
		manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
		manager.Begin(&settings);
		ASSERT_TRUE(Drive(manager));
		EXPECT_FALSE(manager.Failed()) << manager.FailureText();
		EXPECT_EQ(manager.WorkerCount(), 4);
		// The copies draw no second frame before the first worker has taken one after its first.
		ASSERT_FALSE(manager.steps.empty());
		const int32_t lastDrawn = manager.steps.back().frame;
		EXPECT_GT(lastDrawn, 1);
		for (const StepRecordingMgr::Step& step : manager.steps) {
			if (step.frame == 1 || !simulating)
				EXPECT_EQ(step.document, document) << "frame " << step.frame;
			else
				EXPECT_NE(step.document, document) << "frame " << step.frame;
		}
		// The caller's document stands where its worker left it.
		EXPECT_EQ(document->CurFrame(), simulating ? 1 : lastDrawn);
		// With no preview image asked for, the first worker drew into the caller's frame image,
		// which holds its last frame.
		auto drawn = Load(File(folder.c_str(), lastDrawn));
		ASSERT_NE(drawn, nullptr);
		EXPECT_TRUE(SamePixels(*drawn, target));
		fDoc.Refresh(0, false, true);
	}
}

namespace {

// A render whose workers cannot keep frame 5 for the writer (memory was short for its copy).
class UnkeptFrameMgr : public RecordingMgr {
protected:
	bool _KeepFrame(VD_BaseImage& frame, int32_t frameNumber, std::string& why) override
	{
		if (frameNumber == 5) {
			why = "Frame 5 could not be kept for the writer: memory was short for it.";
			return false;
		}
		return KovoThreadedRenderMgr::_KeepFrame(frame, frameNumber, why);
	}
};

} // namespace

// The movie's frames are the pixels the workers rendered, mirrored as the single-threaded render
// mirrors them, handed over without a file between.
TEST_F(KovoThreadedRenderMgrTest, MovieFramesAreTheRenderedPixels)
{
	const auto direct = RenderDirectFrames(24);
	ASSERT_EQ(direct.size(), 24u);
	ExportSettings settings;
	VD_BaseImage target;
	Prepare(settings, target, "unused", 1, 24);
	settings.savePath = VD_Path((fDir / "pixelsmovie.mp4").c_str());
	settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	VD_MovieWriter writer;
	settings.movieWriter = &writer;
	RecordingMgr manager;
	manager.SetProcessorCount(8);
	manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
	manager.Begin(&settings);
	ASSERT_TRUE(Drive(manager));
	EXPECT_FALSE(manager.Failed()) << manager.FailureText();
	ASSERT_EQ(manager.frames.size(), 24u);
	for (int32_t i = 0; i < 24; i++) {
		VD_BaseImage& expected = *direct[size_t(i)];
		expected.Buffer()->FlipVertical();
		EXPECT_TRUE(SamePixels(*manager.frames[size_t(i)].pixels, expected)) << "frame " << i + 1;
	}
}

// A frame the workers cannot hand on ends the export with why; the writer gets the frames before
// it and nothing in its place.
TEST_F(KovoThreadedRenderMgrTest, AFrameThatCannotBeHandedOnEndsTheExportWithWhy)
{
	for (const bool gif : {false, true}) {
		SCOPED_TRACE(gif ? "GIF" : "movie");
		ExportSettings settings;
		VD_BaseImage target;
		Prepare(settings, target, "unused", 1, 12);
		VD_MovieWriter movie;
		VD_GifWriter animated;
		if (gif) {
			settings.savePath = VD_Path((fDir / "unkept.gif").c_str());
			settings.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
			settings.gifWriter = &animated;
		} else {
			settings.savePath = VD_Path((fDir / "unkept.mp4").c_str());
			settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
			settings.movieWriter = &movie;
		}
		UnkeptFrameMgr manager;
		manager.SetProcessorCount(8);
		manager.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
		manager.Begin(&settings);
		ASSERT_TRUE(Drive(manager));
		EXPECT_TRUE(manager.Failed());
		EXPECT_NE(manager.FailureText().find("Frame 5"), std::string::npos)
		    << manager.FailureText();
		EXPECT_LE(manager.frames.size(), 4u);
		for (size_t i = 0; i < manager.frames.size(); i++)
			EXPECT_EQ(manager.frames[i].number, int32_t(i) + 1);
	}
}

// Documents of every kind of layer whose frames each stand alone (groups with masks, references,
// styles, layer comps, camera moves, notes, pictures, text, the reference scene) render on four
// workers, their copies made in memory, as on one; and drawing the copies leaves the caller's
// document as a lone render leaves it.
TEST_F(KovoThreadedRenderMgrTest, CopiesMadeInMemoryRenderTheSamePixelsAsOneWorker)
{
	constexpr int32_t kCopyWidth = 240;
	constexpr int32_t kCopyHeight = 136;
	const struct {
		const char* name;
		bool (*build)(KovoDoc& document, const fs::path& folder);
	} documents[] = {
	    {"layered", [](KovoDoc& d, const fs::path& folder) {
		     copytest::BuildLayered(d, kCopyWidth, kCopyHeight, folder);
		     return true;
	     }},
	    {"text", [](KovoDoc& d, const fs::path&) {
		     return copytest::BuildText(d, kCopyWidth, kCopyHeight);
	     }},
	    {"reference scene", [](KovoDoc& d, const fs::path&) {
		     referencescene::Build(d);
		     d.SetDimensions(kCopyWidth, kCopyHeight);
		     d.SetEndFrame(copytest::kLastFrame);
		     return true;
	     }},
	};
	for (const auto& entry : documents) {
		SCOPED_TRACE(entry.name);
		// A render leaves its mark on a document (pictures sized, references brought up to date):
		// the threaded render draws a document that has never been rendered either, a copy made
		// before the first render, which writes the same JSON.
		KovoDoc single;
		ASSERT_TRUE(entry.build(single, fDir)) << "could not be built here";
		std::vector<std::unique_ptr<KovoDoc>> copies = single.CopiesInMemory(1, 1040);
		ASSERT_EQ(copies.size(), 1u);
		KovoDoc& document = *copies[0];
		const auto render = [&](KovoRenderMgrBase& manager, KovoDoc& rendered, const std::string& folder) {
			ExportSettings settings;
			VD_BaseImage target;
			// Pictures are supersampled in it, as every render of the program has them.
			VD_BaseImage work;
			ASSERT_EQ(target.Allocate(kCopyWidth, kCopyHeight, 32), 0);
			settings.workImage = &work;
			fs::create_directories(fDir / folder);
			settings.document = &rendered;
			settings.targetImage = &target;
			settings.antialiasing = true;
			settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
			settings.savePath = VD_Path((fDir / folder / "frame.png").c_str());
			settings.startFrame = 1;
			settings.endFrame = copytest::kLastFrame;
			manager.Begin(&settings);
			ASSERT_TRUE(Drive(manager));
			EXPECT_FALSE(manager.Failed()) << manager.FailureText();
			rendered.Refresh(0, false, true);
		};
		const std::string one = std::string(entry.name) + "_one";
		const std::string four = std::string(entry.name) + "_four";
		KovoRenderMgr alone;
		render(alone, single, one);
		EveryWorkerDrawsMgr threaded(4);
		threaded.SetProcessorCount(8);
		threaded.SetWorkerChoice(KovoThreadedRenderMgr::WorkerChoice::kAll);
		render(threaded, document, four);
		EXPECT_EQ(threaded.WorkerCount(), 4);
		EXPECT_EQ(threaded.CopiesMade(), KovoThreadedRenderMgr::CopyKind::kInMemory);
		auto first = Load(File(one.c_str(), 1));
		auto last = Load(File(one.c_str(), copytest::kLastFrame));
		ASSERT_NE(first, nullptr);
		ASSERT_NE(last, nullptr);
		EXPECT_FALSE(SamePixels(*first, *last)) << "the document does not move";
		for (int32_t frame = 1; frame <= copytest::kLastFrame; frame++) {
			auto expected = Load(File(one.c_str(), frame));
			auto got = Load(File(four.c_str(), frame));
			ASSERT_NE(got, nullptr) << frame;
			EXPECT_TRUE(SamePixels(*expected, *got)) << "frame " << frame;
		}
		// The workers' copies drew nothing into the document they were made from: it was
		// rendered as the lone render's was.
		EXPECT_EQ(copytest::Difference(copytest::ExactJson(document, 1040),
		              copytest::ExactJson(single, 1040)),
		    "");
	}
}
