// PPMd var.I, revision 1: the model of Dmitry Shkarin's published reference
// (as zip method 98 defines it), with its sub-allocator and model restoration.
//
// Memory: one heap of M bytes. The text area at the bottom keeps the bytes
// seen so far (successors that point there are contexts not yet created);
// the units area above it (7/8 of the heap) holds contexts and symbol lists
// in 12-byte units, handed out from both ends and recycled through 38 free
// lists of block sizes. References are 32-bit offsets from the heap's base,
// so that a reference below the units area means "text", 0 means none.

#include "archive/ppmdi/model.h"

#include <cstring>

#include "archive/range/decoder.h"
#include "archive/range/encoder.h"

namespace ppmdi {

#pragma pack(push, 1)
struct model::state {
	uint8_t symbol;
	uint8_t freq;
	uint16_t successorLow;
	uint16_t successorHigh;
};

// A context with one symbol keeps it in place of its frequency sum and list.
struct model::context {
	struct several {
		uint16_t summFreq;
		uint32_t stats;
	};
	uint8_t numStats;
	uint8_t flags;
	union {
		several m;
		state one;
	} u;
	uint32_t suffix;
};
#pragma pack(pop)

struct model::see {
	uint16_t summ;
	uint8_t shift;
	uint8_t count;
};

namespace {

constexpr unsigned kMaxFrequency = 124;
constexpr uint32_t kUnit = 12;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinaryScale = 1u << (kIntBits + kPeriodBits);
constexpr uint32_t kEmptyNode = 0xFFFFFFFF;
constexpr unsigned kRestart = 0;
constexpr unsigned kFreeze = 2;

constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr uint16_t kInitBinaryEscape[8]
    = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

static_assert(sizeof(model::state) == 6);
static_assert(sizeof(model::context) == kUnit);

uint32_t Units(unsigned n)
{
	return n * kUnit;
}

uint32_t Successor(const model::state* s)
{
	return s->successorLow | (uint32_t(s->successorHigh) << 16);
}

void SetSuccessor(model::state* s, uint32_t v)
{
	s->successorLow = static_cast<uint16_t>(v);
	s->successorHigh = static_cast<uint16_t>(v >> 16);
}

// Free blocks: a stamp (kEmptyNode), the next block's reference, the block's units.
uint32_t Load(const void* p, int field)
{
	uint32_t v;
	std::memcpy(&v, static_cast<const uint8_t*>(p) + 4 * field, 4);
	return v;
}

void Store(void* p, int field, uint32_t v)
{
	std::memcpy(static_cast<uint8_t*>(p) + 4 * field, &v, 4);
}

constexpr int kStamp = 0;
constexpr int kNext = 1;
constexpr int kNodeUnits = 2;

uint8_t* Node(uint8_t* p, uint32_t units)
{
	return p + Units(units);
}

void SwapStates(model::state* a, model::state* b)
{
	const model::state t = *a;
	*a = *b;
	*b = t;
}

void UpdateSee(model::see* s)
{
	if (s->shift < kPeriodBits && --s->count == 0) {
		s->summ = static_cast<uint16_t>(s->summ << 1);
		s->count = static_cast<uint8_t>(3 << s->shift++);
	}
}

unsigned Mean(unsigned prob)
{
	return (prob + (1u << (kPeriodBits - 2))) >> kPeriodBits;
}

} // namespace

model::model(uint32_t memoryBytes)
    : fSize(memoryBytes)
    , fSee(new see[24 * 32])
    , fDummySee(new see)
{
	for (unsigned i = 0, k = 0; i < kIndexes; ++i) {
		unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
		do
			fUnitsToIndex[k++] = static_cast<uint8_t>(i);
		while (--step);
		fIndexToUnits[i] = static_cast<uint8_t>(k);
	}
	fSymbolsToBinaryIndex[0] = 0 << 1;
	fSymbolsToBinaryIndex[1] = 1 << 1;
	std::memset(fSymbolsToBinaryIndex + 2, 2 << 1, 9);
	std::memset(fSymbolsToBinaryIndex + 11, 3 << 1, 256 - 11);
	unsigned i = 0;
	for (; i < 5; ++i)
		fSymbolsToIndex[i] = static_cast<uint8_t>(i);
	for (unsigned m = i, k = 1; i < 260; ++i) {
		fSymbolsToIndex[i] = static_cast<uint8_t>(m);
		if (--k == 0)
			k = (++m) - 4;
	}
	// The text starts a little above the base, so that no text reference is 0.
	fAlignOffset = 4 - (memoryBytes & 3);
	fHeap.reset(new uint8_t[fAlignOffset + memoryBytes]);
	fBase = fHeap.get();
}

model::~model() = default;

model::context* model::_Context(uint32_t ref) const
{
	return reinterpret_cast<context*>(fBase + ref);
}

model::state* model::_Stats(const context* c) const
{
	return reinterpret_cast<state*>(fBase + c->u.m.stats);
}

void model::_ResetText(uint32_t offset)
{
	fText = fBase + fAlignOffset + offset;
}

// --- sub-allocator ---

void model::_InsertNode(void* node, unsigned index)
{
	Store(node, kStamp, kEmptyNode);
	Store(node, kNext, fFreeList[index]);
	Store(node, kNodeUnits, fIndexToUnits[index]);
	fFreeList[index] = _Ref(node);
	++fStamps[index];
}

void* model::_RemoveNode(unsigned index)
{
	uint8_t* node = _Pointer(fFreeList[index]);
	fFreeList[index] = Load(node, kNext);
	--fStamps[index];
	return node;
}

void model::_SplitBlock(void* p, unsigned oldIndex, unsigned newIndex)
{
	const unsigned units = fIndexToUnits[oldIndex] - fIndexToUnits[newIndex];
	uint8_t* rest = static_cast<uint8_t*>(p) + Units(fIndexToUnits[newIndex]);
	unsigned i = fUnitsToIndex[units - 1];
	if (fIndexToUnits[i] != units) {
		const unsigned k = fIndexToUnits[--i];
		_InsertNode(rest + Units(k), units - k - 1);
	}
	_InsertNode(rest, i);
}

void model::_GlueFreeBlocks()
{
	uint32_t head = 0;
	uint8_t* prev = nullptr;
	fGlueCount = 1 << 13;
	std::memset(fStamps, 0, sizeof(fStamps));

	// The order-0 context is always the top unit, so no guard is needed at
	// the end; blocks up to LoUnit may be free, so LoUnit gets a guard.
	if (fLoUnit != fHiUnit)
		Store(fLoUnit, kStamp, 0);

	// Chain every free block into one list, gluing each with the free
	// blocks that follow it in memory.
	auto link = [&](uint32_t ref) {
		if (prev)
			Store(prev, kNext, ref);
		else
			head = ref;
	};
	for (unsigned i = 0; i < kIndexes; ++i) {
		uint32_t next = fFreeList[i];
		fFreeList[i] = 0;
		while (next != 0) {
			uint8_t* node = _Pointer(next);
			if (Load(node, kNodeUnits) != 0) {
				link(next);
				prev = node;
				uint8_t* node2;
				while (Load(node2 = Node(node, Load(node, kNodeUnits)), kStamp) == kEmptyNode) {
					Store(node, kNodeUnits, Load(node, kNodeUnits) + Load(node2, kNodeUnits));
					Store(node2, kNodeUnits, 0);
				}
			}
			next = Load(node, kNext);
		}
	}
	link(0);

	while (head != 0) {
		uint8_t* node = _Pointer(head);
		head = Load(node, kNext);
		unsigned units = Load(node, kNodeUnits);
		if (units == 0)
			continue;
		for (; units > 128; units -= 128, node = Node(node, 128))
			_InsertNode(node, kIndexes - 1);
		unsigned i = fUnitsToIndex[units - 1];
		if (fIndexToUnits[i] != units) {
			const unsigned k = fIndexToUnits[--i];
			_InsertNode(Node(node, k), units - k - 1);
		}
		_InsertNode(node, i);
	}
}

void* model::_AllocUnitsRare(unsigned index)
{
	if (fGlueCount == 0) {
		_GlueFreeBlocks();
		if (fFreeList[index] != 0)
			return _RemoveNode(index);
	}
	unsigned i = index;
	do {
		if (++i == kIndexes) {
			const uint32_t bytes = Units(fIndexToUnits[index]);
			--fGlueCount;
			if (static_cast<uint32_t>(fUnitsStart - fText) > bytes) {
				fUnitsStart -= bytes;
				return fUnitsStart;
			}
			return nullptr;
		}
	} while (fFreeList[i] == 0);
	void* block = _RemoveNode(i);
	_SplitBlock(block, i, index);
	return block;
}

void* model::_AllocUnits(unsigned index)
{
	if (fFreeList[index] != 0)
		return _RemoveNode(index);
	const uint32_t bytes = Units(fIndexToUnits[index]);
	if (bytes <= static_cast<uint32_t>(fHiUnit - fLoUnit)) {
		void* block = fLoUnit;
		fLoUnit += bytes;
		return block;
	}
	return _AllocUnitsRare(index);
}

void* model::_ShrinkUnits(void* oldPtr, unsigned oldUnits, unsigned newUnits)
{
	const unsigned i0 = fUnitsToIndex[oldUnits - 1];
	const unsigned i1 = fUnitsToIndex[newUnits - 1];
	if (i0 == i1)
		return oldPtr;
	if (fFreeList[i1] != 0) {
		void* p = _RemoveNode(i1);
		std::memcpy(p, oldPtr, Units(newUnits));
		_InsertNode(oldPtr, i0);
		return p;
	}
	_SplitBlock(oldPtr, i0, i1);
	return oldPtr;
}

void model::_FreeUnits(void* p, unsigned units)
{
	_InsertNode(p, fUnitsToIndex[units - 1]);
}

void model::_SpecialFreeUnit(void* p)
{
	if (static_cast<uint8_t*>(p) != fUnitsStart) {
		_InsertNode(p, 0);
	} else {
		// Marked free for the freeze's check of removed suffixes.
		Store(p, kStamp, kEmptyNode);
		fUnitsStart += kUnit;
	}
}

void* model::_MoveUnitsUp(void* oldPtr, unsigned units)
{
	const unsigned index = fUnitsToIndex[units - 1];
	if (static_cast<uint8_t*>(oldPtr) > fUnitsStart + 16 * 1024 || _Ref(oldPtr) > fFreeList[index])
		return oldPtr;
	void* p = _RemoveNode(index);
	std::memcpy(p, oldPtr, Units(units));
	if (static_cast<uint8_t*>(oldPtr) != fUnitsStart)
		_InsertNode(oldPtr, index);
	else
		fUnitsStart += Units(fIndexToUnits[index]);
	return p;
}

void model::_ExpandTextArea()
{
	uint32_t count[kIndexes] = {};
	if (fLoUnit != fHiUnit)
		Store(fLoUnit, kStamp, 0);
	uint8_t* node = fUnitsStart;
	for (; Load(node, kStamp) == kEmptyNode; node = Node(node, Load(node, kNodeUnits))) {
		Store(node, kStamp, 0);
		++count[fUnitsToIndex[Load(node, kNodeUnits) - 1]];
	}
	fUnitsStart = node;

	for (unsigned i = 0; i < kIndexes; ++i) {
		// Unlink the blocks just taken back into the text area.
		uint8_t* link = nullptr;
		while (count[i] != 0) {
			uint32_t ref = link ? Load(link, kNext) : fFreeList[i];
			uint8_t* n = _Pointer(ref);
			while (Load(n, kStamp) == 0) {
				ref = Load(n, kNext);
				if (link)
					Store(link, kNext, ref);
				else
					fFreeList[i] = ref;
				n = _Pointer(ref);
				--fStamps[i];
				if (--count[i] == 0)
					break;
			}
			link = n;
		}
	}
}

uint32_t model::_UsedMemory() const
{
	uint32_t v = 0;
	for (unsigned i = 0; i < kIndexes; ++i)
		v += fStamps[i] * fIndexToUnits[i];
	return fSize - static_cast<uint32_t>(fHiUnit - fLoUnit)
	    - static_cast<uint32_t>(fUnitsStart - fText) - Units(v);
}

// --- model ---

void model::_Restart()
{
	std::memset(fFreeList, 0, sizeof(fFreeList));
	std::memset(fStamps, 0, sizeof(fStamps));
	_ResetText(0);
	fHiUnit = fText + fSize;
	fLoUnit = fUnitsStart = fHiUnit - fSize / 8 / kUnit * 7 * kUnit;
	fGlueCount = 0;

	fOrderFall = fMaxOrder;
	fRunLength = fInitRunLength = -static_cast<int32_t>(fMaxOrder < 12 ? fMaxOrder : 12) - 1;
	fPrevSuccess = 0;

	fHiUnit -= kUnit;
	fMinContext = fMaxContext = reinterpret_cast<context*>(fHiUnit);
	fMinContext->suffix = 0;
	fMinContext->numStats = 255;
	fMinContext->flags = 0;
	fMinContext->u.m.summFreq = 256 + 1;
	fFoundState = reinterpret_cast<state*>(fLoUnit);
	fLoUnit += Units(256 / 2);
	fMinContext->u.m.stats = _Ref(fFoundState);
	for (unsigned i = 0; i < 256; ++i) {
		state* s = &fFoundState[i];
		s->symbol = static_cast<uint8_t>(i);
		s->freq = 1;
		SetSuccessor(s, 0);
	}

	for (unsigned i = 0, m = 0; m < 25; ++m) {
		while (fSymbolsToIndex[i] == m)
			++i;
		for (unsigned k = 0; k < 8; ++k) {
			const uint16_t value
			    = static_cast<uint16_t>(kBinaryScale - kInitBinaryEscape[k] / (i + 1));
			for (unsigned r = 0; r < 64; r += 8)
				fBinarySummary[m][k + r] = value;
		}
	}
	for (unsigned i = 0, m = 0; m < 24; ++m) {
		while (fSymbolsToIndex[i + 3] == m + 3)
			++i;
		for (unsigned k = 0; k < 32; ++k) {
			see& s = fSee[m * 32 + k];
			s.shift = kPeriodBits - 4;
			s.summ = static_cast<uint16_t>((2 * i + 5) << s.shift);
			s.count = 7;
		}
	}
}

void model::start(int order, int restoration)
{
	fMaxOrder = static_cast<unsigned>(order);
	fRestoration = static_cast<unsigned>(restoration);
	_Restart();
	fDummySee->shift = kPeriodBits;
	fDummySee->summ = 0;
	fDummySee->count = 64;
}

void model::_Refresh(context* c, unsigned oldUnits, unsigned scale)
{
	unsigned i = c->numStats;
	state* s = static_cast<state*>(_ShrinkUnits(_Stats(c), oldUnits, (i + 2) >> 1));
	c->u.m.stats = _Ref(s);
	// Frozen models can grow sums past 15 bits; halve them then.
	if (fRestoration >= kFreeze)
		scale |= c->u.m.summFreq >= (1u << 15);
	unsigned flags = (c->flags & (0x10 + 0x04 * scale)) + 0x08 * (s->symbol >= 0x40);
	unsigned escape = c->u.m.summFreq - s->freq;
	unsigned sum = (s->freq = static_cast<uint8_t>((s->freq + scale) >> scale));
	do {
		escape -= (++s)->freq;
		sum += (s->freq = static_cast<uint8_t>((s->freq + scale) >> scale));
		flags |= 0x08 * (s->symbol >= 0x40);
	} while (--i);
	c->u.m.summFreq = static_cast<uint16_t>(sum + ((escape + scale) >> scale));
	c->flags = static_cast<uint8_t>(flags);
}

uint32_t model::_CutOff(context* c, unsigned order)
{
	if (c->numStats == 0) {
		state* s = &c->u.one;
		if (_Pointer(Successor(s)) >= fUnitsStart) {
			if (order < fMaxOrder)
				SetSuccessor(s, _CutOff(_Context(Successor(s)), order + 1));
			else
				SetSuccessor(s, 0);
			if (Successor(s) || order <= 9)
				return _Ref(c);
		}
		_SpecialFreeUnit(c);
		return 0;
	}

	const unsigned units = (static_cast<unsigned>(c->numStats) + 2) >> 1;
	c->u.m.stats = _Ref(_MoveUnitsUp(_Stats(c), units));
	int i = c->numStats;
	for (state* s = _Stats(c) + i; s >= _Stats(c); --s) {
		if (_Pointer(Successor(s)) < fUnitsStart) {
			state* s2 = _Stats(c) + (i--);
			SetSuccessor(s, 0);
			SwapStates(s, s2);
		} else if (order < fMaxOrder) {
			SetSuccessor(s, _CutOff(_Context(Successor(s)), order + 1));
		} else {
			SetSuccessor(s, 0);
		}
	}

	if (i != c->numStats && order) {
		c->numStats = static_cast<uint8_t>(i);
		state* s = _Stats(c);
		if (i < 0) {
			_FreeUnits(s, units);
			_SpecialFreeUnit(c);
			return 0;
		}
		if (i == 0) {
			c->flags = static_cast<uint8_t>((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
			const state one = *s;
			c->u.one = one;
			_FreeUnits(s, units);
			c->u.one.freq = static_cast<uint8_t>((static_cast<unsigned>(c->u.one.freq) + 11) >> 3);
		} else {
			_Refresh(c, units, c->u.m.summFreq > 16 * i);
		}
	}
	return _Ref(c);
}

uint32_t model::_RemoveBinaryContexts(context* c, unsigned order)
{
	if (c->numStats == 0) {
		state* s = &c->u.one;
		if (_Pointer(Successor(s)) >= fUnitsStart && order < fMaxOrder)
			SetSuccessor(s, _RemoveBinaryContexts(_Context(Successor(s)), order + 1));
		else
			SetSuccessor(s, 0);
		// The suffix may be gone already (several successors can share one
		// context): a removed unit reads as flags 0xFF.
		const context* suffix = _Context(c->suffix);
		if (!Successor(s) && (suffix->numStats == 0 || suffix->flags == 0xFF)) {
			_FreeUnits(c, 1);
			return 0;
		}
		return _Ref(c);
	}
	for (state* s = _Stats(c) + c->numStats; s >= _Stats(c); --s) {
		if (_Pointer(Successor(s)) >= fUnitsStart && order < fMaxOrder)
			SetSuccessor(s, _RemoveBinaryContexts(_Context(Successor(s)), order + 1));
		else
			SetSuccessor(s, 0);
	}
	return _Ref(c);
}

void model::_Restore(context* c1, context* frozenSuccessor)
{
	_ResetText(0);
	context* c = fMaxContext;
	for (; c != c1; c = _Context(c->suffix)) {
		if (--(c->numStats) == 0) {
			state* s = _Stats(c);
			c->flags = static_cast<uint8_t>((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
			const state one = *s;
			c->u.one = one;
			_SpecialFreeUnit(s);
			c->u.one.freq = static_cast<uint8_t>((static_cast<unsigned>(c->u.one.freq) + 11) >> 3);
		} else {
			_Refresh(c, (c->numStats + 3) >> 1, 0);
		}
	}
	for (; c != fMinContext; c = _Context(c->suffix)) {
		if (c->numStats == 0)
			c->u.one.freq = static_cast<uint8_t>(c->u.one.freq - (c->u.one.freq >> 1));
		else if ((c->u.m.summFreq += 4) > 128 + 4 * c->numStats)
			_Refresh(c, (c->numStats + 2) >> 1, 1);
	}

	if (fRestoration > kFreeze) {
		fMaxContext = frozenSuccessor;
		fGlueCount += !(fStamps[1] & 1);
	} else if (fRestoration == kFreeze) {
		while (fMaxContext->suffix)
			fMaxContext = _Context(fMaxContext->suffix);
		_RemoveBinaryContexts(fMaxContext, 0);
		++fRestoration;
		fGlueCount = 0;
		fOrderFall = fMaxOrder;
	} else if (fRestoration == kRestart || _UsedMemory() < (fSize >> 1)) {
		_Restart();
	} else {
		while (fMaxContext->suffix)
			fMaxContext = _Context(fMaxContext->suffix);
		do {
			_CutOff(fMaxContext, 0);
			_ExpandTextArea();
		} while (_UsedMemory() > 3 * (fSize >> 2));
		fGlueCount = 0;
		fOrderFall = fMaxOrder;
	}
}

model::context* model::_CreateSuccessors(bool skip, state* s1, context* c)
{
	const uint32_t upBranch = Successor(fFoundState);
	state* ps[kMaxOrder + 1];
	unsigned count = 0;
	if (!skip)
		ps[count++] = fFoundState;

	while (c->suffix) {
		state* s;
		c = _Context(c->suffix);
		if (s1) {
			s = s1;
			s1 = nullptr;
		} else if (c->numStats != 0) {
			for (s = _Stats(c); s->symbol != fFoundState->symbol; ++s) { }
			if (s->freq < kMaxFrequency - 9) {
				++s->freq;
				++c->u.m.summFreq;
			}
		} else {
			s = &c->u.one;
			s->freq
			    = static_cast<uint8_t>(s->freq + (!_Context(c->suffix)->numStats & (s->freq < 24)));
		}
		const uint32_t successor = Successor(s);
		if (successor != upBranch) {
			c = _Context(successor);
			if (count == 0)
				return c;
			break;
		}
		ps[count++] = s;
	}

	state upState;
	upState.symbol = *_Pointer(upBranch);
	SetSuccessor(&upState, upBranch + 1);
	const uint8_t flags = static_cast<uint8_t>(
	    0x10 * (fFoundState->symbol >= 0x40) + 0x08 * (upState.symbol >= 0x40));
	if (c->numStats == 0) {
		upState.freq = c->u.one.freq;
	} else {
		state* s;
		for (s = _Stats(c); s->symbol != upState.symbol; ++s) { }
		const uint32_t cf = s->freq - 1u;
		const uint32_t s0 = c->u.m.summFreq - c->numStats - cf;
		upState.freq
		    = static_cast<uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((cf + 2 * s0 - 3) / s0)));
	}

	while (count != 0) {
		context* c1;
		if (fHiUnit != fLoUnit) {
			fHiUnit -= kUnit;
			c1 = reinterpret_cast<context*>(fHiUnit);
		} else if (fFreeList[0] != 0) {
			c1 = static_cast<context*>(_RemoveNode(0));
		} else {
			c1 = static_cast<context*>(_AllocUnitsRare(0));
			if (!c1)
				return nullptr;
		}
		c1->numStats = 0;
		c1->flags = flags;
		c1->u.one = upState;
		c1->suffix = _Ref(c);
		SetSuccessor(ps[--count], _Ref(c1));
		c = c1;
	}
	return c;
}

model::context* model::_ReduceOrder(state* s1, context* c)
{
	state* s = nullptr;
	context* c1 = c;
	const uint32_t upBranch = _Ref(fText);
	state* ps[kMaxOrder + 1];
	unsigned count = 0;
	ps[count++] = fFoundState;
	SetSuccessor(fFoundState, upBranch);
	++fOrderFall;

	for (;;) {
		if (s1) {
			c = _Context(c->suffix);
			s = s1;
			s1 = nullptr;
		} else {
			if (!c->suffix) {
				if (fRestoration > kFreeze) {
					do
						SetSuccessor(ps[--count], _Ref(c));
					while (count);
					_ResetText(1);
					fOrderFall = 1;
				}
				return c;
			}
			c = _Context(c->suffix);
			if (c->numStats) {
				for (s = _Stats(c); s->symbol != fFoundState->symbol; ++s) { }
				if (s->freq < kMaxFrequency - 9) {
					s->freq += 2;
					c->u.m.summFreq += 2;
				}
			} else {
				s = &c->u.one;
				s->freq = static_cast<uint8_t>(s->freq + (s->freq < 32));
			}
		}
		if (Successor(s))
			break;
		// At most one state per order joins the list before a successor is met.
		if (count <= kMaxOrder)
			ps[count++] = s;
		SetSuccessor(s, upBranch);
		++fOrderFall;
	}

	if (fRestoration > kFreeze) {
		c = _Context(Successor(s));
		do
			SetSuccessor(ps[--count], _Ref(c));
		while (count);
		_ResetText(1);
		fOrderFall = 1;
		return c;
	}
	if (Successor(s) <= upBranch) {
		state* s2 = fFoundState;
		fFoundState = s;
		context* successor = _CreateSuccessors(false, nullptr, c);
		SetSuccessor(s, successor ? _Ref(successor) : 0);
		fFoundState = s2;
	}
	if (fOrderFall == 1 && c1 == fMaxContext) {
		SetSuccessor(fFoundState, Successor(s));
		--fText;
	}
	if (Successor(s) == 0)
		return nullptr;
	return _Context(Successor(s));
}

void model::_UpdateModel()
{
	uint32_t foundSuccessor = Successor(fFoundState);
	const unsigned foundFreq = fFoundState->freq;
	const uint8_t foundSymbol = fFoundState->symbol;
	state* s = nullptr;

	if (fFoundState->freq < kMaxFrequency / 4 && fMinContext->suffix != 0) {
		context* c = _Context(fMinContext->suffix);
		if (c->numStats == 0) {
			s = &c->u.one;
			if (s->freq < 32)
				++s->freq;
		} else {
			s = _Stats(c);
			if (s->symbol != fFoundState->symbol) {
				do
					++s;
				while (s->symbol != fFoundState->symbol);
				if (s[0].freq >= s[-1].freq) {
					SwapStates(&s[0], &s[-1]);
					--s;
				}
			}
			if (s->freq < kMaxFrequency - 9) {
				s->freq += 2;
				c->u.m.summFreq += 2;
			}
		}
	}

	context* c = fMaxContext;
	if (fOrderFall == 0 && foundSuccessor) {
		context* cs = _CreateSuccessors(true, s, fMinContext);
		if (!cs) {
			SetSuccessor(fFoundState, 0);
			_Restore(c, _Context(foundSuccessor));
		} else {
			SetSuccessor(fFoundState, _Ref(cs));
			fMaxContext = cs;
		}
		return;
	}

	*fText++ = foundSymbol;
	uint32_t successor = _Ref(fText);
	if (fText >= fUnitsStart) {
		_Restore(c, _Context(foundSuccessor));
		return;
	}

	if (!foundSuccessor) {
		context* cs = _ReduceOrder(s, fMinContext);
		if (!cs) {
			_Restore(c, nullptr);
			return;
		}
		foundSuccessor = _Ref(cs);
	} else if (_Pointer(foundSuccessor) < fUnitsStart) {
		context* cs = _CreateSuccessors(false, s, fMinContext);
		if (!cs) {
			_Restore(c, nullptr);
			return;
		}
		foundSuccessor = _Ref(cs);
	}

	if (--fOrderFall == 0) {
		successor = foundSuccessor;
		fText -= (fMaxContext != fMinContext);
	} else if (fRestoration > kFreeze) {
		successor = foundSuccessor;
		_ResetText(0);
		fOrderFall = 0;
	}

	const unsigned ns = fMinContext->numStats;
	const unsigned s0 = fMinContext->u.m.summFreq - ns - foundFreq;
	const uint8_t flag = static_cast<uint8_t>(0x08 * (foundSymbol >= 0x40));

	for (; c != fMinContext; c = _Context(c->suffix)) {
		const unsigned ns1 = c->numStats;
		if (ns1 != 0) {
			if ((ns1 & 1) != 0) {
				// The list grows by one unit.
				const unsigned oldUnits = (ns1 + 1) >> 1;
				const unsigned i = fUnitsToIndex[oldUnits - 1];
				if (i != fUnitsToIndex[oldUnits]) {
					void* p = _AllocUnits(i + 1);
					if (!p) {
						_Restore(c, _Context(foundSuccessor));
						return;
					}
					void* oldPtr = _Stats(c);
					std::memcpy(p, oldPtr, Units(oldUnits));
					_InsertNode(oldPtr, i);
					c->u.m.stats = _Ref(p);
				}
			}
			c->u.m.summFreq = static_cast<uint16_t>(c->u.m.summFreq + (3 * ns1 + 1 < ns));
		} else {
			state* s2 = static_cast<state*>(_AllocUnits(0));
			if (!s2) {
				_Restore(c, _Context(foundSuccessor));
				return;
			}
			*s2 = c->u.one;
			c->u.m.stats = _Ref(s2);
			if (s2->freq < kMaxFrequency / 4 - 1)
				s2->freq = static_cast<uint8_t>(s2->freq << 1);
			else
				s2->freq = kMaxFrequency - 4;
			c->u.m.summFreq = static_cast<uint16_t>(s2->freq + fInitEscape + (ns > 2));
		}
		uint32_t cf = 2 * foundFreq * (c->u.m.summFreq + 6);
		const uint32_t sf = s0 + c->u.m.summFreq;
		if (cf < 6 * sf) {
			cf = 1 + (cf > sf) + (cf >= 4 * sf);
			c->u.m.summFreq += 4;
		} else {
			cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
			c->u.m.summFreq = static_cast<uint16_t>(c->u.m.summFreq + cf);
		}
		state* s2 = _Stats(c) + ns1 + 1;
		SetSuccessor(s2, successor);
		s2->symbol = foundSymbol;
		s2->freq = static_cast<uint8_t>(cf);
		c->flags |= flag;
		c->numStats = static_cast<uint8_t>(ns1 + 1);
	}
	fMaxContext = fMinContext = _Context(foundSuccessor);
}

void model::_Rescale()
{
	state* stats = _Stats(fMinContext);
	state* s = fFoundState;
	{
		const state t = *s;
		for (; s != stats; --s)
			s[0] = s[-1];
		*s = t;
	}
	unsigned escape = fMinContext->u.m.summFreq - s->freq;
	s->freq += 4;
	const unsigned adder = (fOrderFall != 0 || fRestoration > kFreeze);
	s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
	unsigned sum = s->freq;

	unsigned i = fMinContext->numStats;
	do {
		escape -= (++s)->freq;
		s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
		sum += s->freq;
		if (s[0].freq > s[-1].freq) {
			state* s1 = s;
			const state t = *s1;
			do
				s1[0] = s1[-1];
			while (--s1 != stats && t.freq > s1[-1].freq);
			*s1 = t;
		}
	} while (--i);

	if (s->freq == 0) {
		const unsigned numStats = fMinContext->numStats;
		do
			++i;
		while ((--s)->freq == 0);
		escape += i;
		fMinContext->numStats = static_cast<uint8_t>(fMinContext->numStats - i);
		if (fMinContext->numStats == 0) {
			state t = *stats;
			t.freq = static_cast<uint8_t>((2 * t.freq + escape - 1) / escape);
			if (t.freq > kMaxFrequency / 3)
				t.freq = kMaxFrequency / 3;
			_InsertNode(stats, fUnitsToIndex[((numStats + 2) >> 1) - 1]);
			fMinContext->flags
			    = static_cast<uint8_t>((fMinContext->flags & 0x10) + 0x08 * (t.symbol >= 0x40));
			fMinContext->u.one = t;
			fFoundState = &fMinContext->u.one;
			return;
		}
		const unsigned n0 = (numStats + 2) >> 1;
		const unsigned n1 = (fMinContext->numStats + 2) >> 1;
		if (n0 != n1)
			fMinContext->u.m.stats = _Ref(_ShrinkUnits(stats, n0, n1));
		fMinContext->flags &= ~0x08;
		s = _Stats(fMinContext);
		fMinContext->flags |= 0x08 * (s->symbol >= 0x40);
		i = fMinContext->numStats;
		do
			fMinContext->flags |= 0x08 * ((++s)->symbol >= 0x40);
		while (--i);
	}
	fMinContext->u.m.summFreq = static_cast<uint16_t>(sum + escape - (escape >> 1));
	fMinContext->flags |= 0x04;
	fFoundState = _Stats(fMinContext);
}

model::see* model::_EscapeFrequency(unsigned masked, uint32_t* escape)
{
	const unsigned ns = fMinContext->numStats;
	if (ns == 0xFF) {
		*escape = 1;
		return fDummySee.get();
	}
	see* s = &fSee[(fSymbolsToIndex[ns + 2] - 3) * 32 + (fMinContext->u.m.summFreq > 11 * (ns + 1))
	    + 2 * (2 * ns < static_cast<unsigned>(_Context(fMinContext->suffix)->numStats) + masked)
	    + fMinContext->flags];
	const unsigned r = s->summ >> s->shift;
	s->summ = static_cast<uint16_t>(s->summ - r);
	*escape = r + (r == 0);
	return s;
}

void model::_NextContext()
{
	context* c = _Context(Successor(fFoundState));
	if (fOrderFall == 0 && reinterpret_cast<uint8_t*>(c) >= fUnitsStart) {
		fMinContext = fMaxContext = c;
	} else {
		_UpdateModel();
		fMinContext = fMaxContext;
	}
}

void model::_Update1()
{
	state* s = fFoundState;
	s->freq += 4;
	fMinContext->u.m.summFreq += 4;
	if (s[0].freq > s[-1].freq) {
		SwapStates(&s[0], &s[-1]);
		fFoundState = --s;
		if (s->freq > kMaxFrequency)
			_Rescale();
	}
	_NextContext();
}

void model::_Update1First()
{
	fPrevSuccess = (2 * fFoundState->freq >= fMinContext->u.m.summFreq);
	fRunLength += fPrevSuccess;
	fMinContext->u.m.summFreq += 4;
	if ((fFoundState->freq += 4) > kMaxFrequency)
		_Rescale();
	_NextContext();
}

void model::_UpdateBinary()
{
	fFoundState->freq = static_cast<uint8_t>(fFoundState->freq + (fFoundState->freq < 196));
	fPrevSuccess = 1;
	++fRunLength;
	_NextContext();
}

void model::_Update2()
{
	fMinContext->u.m.summFreq += 4;
	if ((fFoundState->freq += 4) > kMaxFrequency)
		_Rescale();
	fRunLength = fInitRunLength;
	_UpdateModel();
	fMinContext = fMaxContext;
}

uint16_t* model::_BinarySummary()
{
	const context* c = fMinContext;
	return &fBinarySummary[fSymbolsToIndex[c->u.one.freq - 1]]
	                      [fSymbolsToBinaryIndex[_Context(c->suffix)->numStats] + fPrevSuccess
	                          + c->flags + ((fRunLength >> 26) & 0x20)];
}

void model::encode(range::encoder<15, 1>& coder, int symbol)
{
	int8_t mask[256];
	if (fMinContext->numStats != 0) {
		state* s = _Stats(fMinContext);
		const unsigned total = fMinContext->u.m.summFreq;
		if (s->symbol == symbol) {
			coder.encode(0, s->freq, total);
			fFoundState = s;
			_Update1First();
			return;
		}
		fPrevSuccess = 0;
		uint32_t sum = s->freq;
		unsigned i = fMinContext->numStats;
		do {
			if ((++s)->symbol == symbol) {
				coder.encode(sum, s->freq, total);
				fFoundState = s;
				_Update1();
				return;
			}
			sum += s->freq;
		} while (--i);
		std::memset(mask, -1, sizeof(mask));
		mask[s->symbol] = 0;
		i = fMinContext->numStats;
		do
			mask[(--s)->symbol] = 0;
		while (--i);
		coder.encode(sum, total - sum, total);
	} else {
		uint16_t* prob = _BinarySummary();
		state* s = &fMinContext->u.one;
		if (s->symbol == symbol) {
			coder.encode_bit_0(*prob, 14);
			*prob = static_cast<uint16_t>(*prob + (1 << kIntBits) - Mean(*prob));
			fFoundState = s;
			_UpdateBinary();
			return;
		}
		coder.encode_bit_1(*prob, 14);
		*prob = static_cast<uint16_t>(*prob - Mean(*prob));
		fInitEscape = kExpEscape[*prob >> 10];
		std::memset(mask, -1, sizeof(mask));
		mask[s->symbol] = 0;
		fPrevSuccess = 0;
	}
	for (;;) {
		const unsigned masked = fMinContext->numStats;
		do {
			++fOrderFall;
			if (!fMinContext->suffix)
				return; // the end marker
			fMinContext = _Context(fMinContext->suffix);
		} while (fMinContext->numStats == masked);

		uint32_t escape;
		see* see = _EscapeFrequency(masked, &escape);
		state* s = _Stats(fMinContext);
		uint32_t sum = 0;
		unsigned i = fMinContext->numStats + 1;
		do {
			const int current = s->symbol;
			if (current == symbol) {
				const uint32_t low = sum;
				state* found = s;
				do {
					sum += s->freq & static_cast<uint8_t>(mask[s->symbol]);
					++s;
				} while (--i);
				coder.encode(low, found->freq, sum + escape);
				UpdateSee(see);
				fFoundState = found;
				_Update2();
				return;
			}
			sum += s->freq & static_cast<uint8_t>(mask[current]);
			mask[current] = 0;
			++s;
		} while (--i);
		coder.encode(sum, escape, sum + escape);
		see->summ = static_cast<uint16_t>(see->summ + sum + escape);
	}
}

int model::decode(range::decoder<15>& coder)
{
	int8_t mask[256];
	if (fMinContext->numStats != 0) {
		state* s = _Stats(fMinContext);
		const unsigned total = fMinContext->u.m.summFreq;
		const uint32_t count = coder.threshold(total);
		uint32_t hiCount = s->freq;
		if (count < hiCount) {
			coder.decode(0, s->freq);
			fFoundState = s;
			const int symbol = s->symbol;
			_Update1First();
			return symbol;
		}
		fPrevSuccess = 0;
		unsigned i = fMinContext->numStats;
		do {
			if ((hiCount += (++s)->freq) > count) {
				coder.decode(hiCount - s->freq, s->freq);
				fFoundState = s;
				const int symbol = s->symbol;
				_Update1();
				return symbol;
			}
		} while (--i);
		if (count >= total)
			return -2;
		coder.decode(hiCount, total - hiCount);
		std::memset(mask, -1, sizeof(mask));
		mask[s->symbol] = 0;
		i = fMinContext->numStats;
		do
			mask[(--s)->symbol] = 0;
		while (--i);
	} else {
		uint16_t* prob = _BinarySummary();
		if (coder.threshold_bits(14) < *prob) {
			coder.decode(0, *prob);
			*prob = static_cast<uint16_t>(*prob + (1 << kIntBits) - Mean(*prob));
			fFoundState = &fMinContext->u.one;
			const int symbol = fFoundState->symbol;
			_UpdateBinary();
			return symbol;
		}
		coder.decode(*prob, (1u << 14) - *prob);
		*prob = static_cast<uint16_t>(*prob - Mean(*prob));
		fInitEscape = kExpEscape[*prob >> 10];
		std::memset(mask, -1, sizeof(mask));
		mask[fMinContext->u.one.symbol] = 0;
		fPrevSuccess = 0;
	}
	for (;;) {
		state* ps[256];
		const unsigned masked = fMinContext->numStats;
		do {
			++fOrderFall;
			if (!fMinContext->suffix)
				return -1;
			fMinContext = _Context(fMinContext->suffix);
		} while (fMinContext->numStats == masked);

		uint32_t hiCount = 0;
		state* s = _Stats(fMinContext);
		unsigned i = 0;
		const unsigned unmasked = fMinContext->numStats - masked;
		do {
			const int k = mask[s->symbol];
			hiCount += s->freq & static_cast<uint8_t>(k);
			ps[i] = s++;
			i -= k;
		} while (i != unmasked);

		uint32_t total;
		see* see = _EscapeFrequency(masked, &total);
		total += hiCount;
		const uint32_t count = coder.threshold(total);
		if (count < hiCount) {
			state** pps = ps;
			for (hiCount = 0; (hiCount += (*pps)->freq) <= count; ++pps) { }
			s = *pps;
			coder.decode(hiCount - s->freq, s->freq);
			UpdateSee(see);
			fFoundState = s;
			const int symbol = s->symbol;
			_Update2();
			return symbol;
		}
		if (count >= total)
			return -2;
		coder.decode(hiCount, total - hiCount);
		see->summ = static_cast<uint16_t>(see->summ + total);
		do
			mask[ps[--i]->symbol] = 0;
		while (i != 0);
	}
}

} // namespace ppmdi
