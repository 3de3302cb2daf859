#pragma once

#include <cstdint>
#include <memory>

namespace range {
template <int BottomBits, int Carryless> class encoder;
template <int BottomBits> class decoder;
} // namespace range

namespace ppmdi {

// The PPMd var.I (revision 1) model with its sub-allocator: contexts of up
// to `order` bytes hold symbol frequencies; a symbol is coded in the longest
// context that has it, escaping to shorter ones with the symbols already seen
// masked, escapes estimated by secondary (SEE) contexts, single-symbol
// contexts by binary ones. All model memory comes from one heap of a fixed
// size, in 12-byte units; when it runs out the restoration method decides
// what happens to the model (0 restart, 1 cut off, 2 freeze, above 2 keep).
// Encoder and decoder run the same updates, so they stay in step.
class model {
public:
	static constexpr int kMinOrder = 2;
	static constexpr int kMaxOrder = 16;

	// Reserves the heap (memoryBytes, at least a few kilobytes).
	explicit model(uint32_t memoryBytes);
	~model();
	model(const model&) = delete;
	model& operator=(const model&) = delete;

	void start(int order, int restoration);

	// Codes a byte, or with -1 the end marker (an escape past every context).
	void encode(range::encoder<15, 1>& coder, int symbol);
	// A byte, -1 for the end marker, -2 for data no model state produces.
	int decode(range::decoder<15>& coder);

	struct state;
	struct context;
	struct see;

private:
	// Sub-allocator.
	uint8_t* _Pointer(uint32_t ref) const { return fBase + ref; }
	uint32_t _Ref(const void* p) const
	{
		return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - fBase);
	}
	context* _Context(uint32_t ref) const;
	state* _Stats(const context* c) const;
	void _InsertNode(void* node, unsigned index);
	void* _RemoveNode(unsigned index);
	void _SplitBlock(void* p, unsigned oldIndex, unsigned newIndex);
	void _GlueFreeBlocks();
	void* _AllocUnitsRare(unsigned index);
	void* _AllocUnits(unsigned index);
	void* _ShrinkUnits(void* oldPtr, unsigned oldUnits, unsigned newUnits);
	void _FreeUnits(void* p, unsigned units);
	void _SpecialFreeUnit(void* p);
	void* _MoveUnitsUp(void* oldPtr, unsigned units);
	void _ExpandTextArea();
	uint32_t _UsedMemory() const;
	void _ResetText(uint32_t offset);

	// Model.
	void _Restart();
	void _Refresh(context* c, unsigned oldUnits, unsigned scale);
	uint32_t _CutOff(context* c, unsigned order);
	uint32_t _RemoveBinaryContexts(context* c, unsigned order);
	void _Restore(context* c1, context* frozenSuccessor);
	context* _CreateSuccessors(bool skip, state* s1, context* c);
	context* _ReduceOrder(state* s1, context* c);
	void _UpdateModel();
	void _Rescale();
	see* _EscapeFrequency(unsigned masked, uint32_t* escape);
	void _NextContext();
	void _Update1();
	void _Update1First();
	void _UpdateBinary();
	void _Update2();
	uint16_t* _BinarySummary();

	std::unique_ptr<uint8_t[]> fHeap;
	uint8_t* fBase = nullptr;
	uint32_t fSize;
	uint32_t fAlignOffset = 0;
	uint8_t* fLoUnit = nullptr;
	uint8_t* fHiUnit = nullptr;
	uint8_t* fText = nullptr;
	uint8_t* fUnitsStart = nullptr;
	uint32_t fGlueCount = 0;

	context* fMinContext = nullptr;
	context* fMaxContext = nullptr;
	state* fFoundState = nullptr;
	unsigned fOrderFall = 0;
	unsigned fInitEscape = 0;
	unsigned fPrevSuccess = 0;
	unsigned fMaxOrder = 0;
	unsigned fRestoration = 0;
	int32_t fRunLength = 0;
	int32_t fInitRunLength = 0;

	static constexpr int kIndexes = 38;
	uint8_t fIndexToUnits[kIndexes];
	uint8_t fUnitsToIndex[128];
	uint32_t fFreeList[kIndexes];
	uint32_t fStamps[kIndexes];
	uint8_t fSymbolsToBinaryIndex[256];
	uint8_t fSymbolsToIndex[260];
	std::unique_ptr<see[]> fSee;
	std::unique_ptr<see> fDummySee;
	uint16_t fBinarySummary[25][64];
};

} // namespace ppmdi
