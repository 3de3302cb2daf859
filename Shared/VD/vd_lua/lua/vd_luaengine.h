#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
class VD_String;

// Result codes of the engine's calls.
enum : int {
	kLuaOK = 0,
	kLuaFunctionMissing = -3,
	kLuaGlobalMissing = -4,
	kLuaRunError = -5,
	kLuaCannotOpen = -6,
	kLuaWrongResult = -10,
};

// How a script call that runs past its instruction budget is handled: a layer script's call
// simply ends with a script error; for a tool or menu script the user is asked first.
enum class VD_ScriptOverrun { kStop, kAsk };

// Asked when a tool or menu script passes its budget, with the script's name: true stops the
// script, false lets it run for another budget. The application installs one that asks the user
// through an alert; without one the script is stopped.
using VD_ScriptOverrunQuestion = bool (*)(const char* who);
void SetScriptOverrunQuestion(VD_ScriptOverrunQuestion question);

// The script interpreter: one Lua state with the standard libraries, lfs and the binding run
// time. Every call holds the script lock; a caller that prepares, pushes and calls holds a
// VD_ScriptLock around the whole sequence.
class VD_LuaEngine {
public:
	VD_LuaEngine();
	virtual ~VD_LuaEngine();
	VD_LuaEngine(const VD_LuaEngine&) = delete;
	VD_LuaEngine& operator=(const VD_LuaEngine&) = delete;

	// Closes the state (a second close does nothing).
	void Close();
	lua_State* State() const { return fState; }

	// Opens the modules VD and VD.GUI and the global SimpleDialogRegister.
	[[nodiscard]] int OpenFrameworkPackages();
	// Opens a package through its opener under a protected call: 0, or kLuaRunError with the
	// error printed.
	[[nodiscard]] int OpenPackage(int (*opener)(lua_State*), const char* name);

	// Loads and runs a file (UTF-8 path) as text: a precompiled chunk is a load error. A first
	// line starting with "#" is skipped.
	[[nodiscard]] int RunFile(const char* path);
	// Loads and runs script text (always as text).
	[[nodiscard]] int RunString(const char* text, const char* chunkName);
	// Stores the global function LayerScript under a global name.
	[[nodiscard]] int StoreLayerScript(const char* globalName);

	void SaveTop();
	void RestoreTop();

	[[nodiscard]] int GetGlobalString(const char* name, VD_String& out);

	[[nodiscard]] int PrepareCall(const char* function);
	[[nodiscard]] int PrepareMethodCall(const char* table, const char* function);
	void PushNumber(int value);
	void PushObject(void* object, const char* typeName);
	int Call();
	[[nodiscard]] int CallBool(bool& out);
	[[nodiscard]] int CallString(VD_String& out);

	void StepGarbageCollector();
	bool HasMouseHandler(const char* name);

	// Every open engine (under the script lock).
	static const std::vector<VD_LuaEngine*>& Engines();
	// The engine whose state L (or a thread of it) is; null for a state of no engine.
	static VD_LuaEngine* Of(lua_State* L);

	// Instructions one script call may run (counted in steps of kInstructionStep): far above what
	// a bundled script's call runs, so that only a runaway meets it.
	static constexpr int64_t kInstructionStep = 1000;
	static constexpr int64_t kDefaultInstructionBudget = 100'000'000;
	void SetInstructionBudget(int64_t instructions);
	int64_t InstructionBudget() const { return fInstructionBudget; }
	// The most instructions a budgeted call has run so far (to the nearest step).
	int64_t PeakCallInstructions() const { return fPeakCallInstructions; }
	// Work done in C for a script counts as instructions too: every kBytesPerInstruction bytes
	// the state allocates, each step of the pattern matcher and each element a library function
	// walks. A loop of cheap instructions that each make a megabyte ends after a few hundred
	// turns, not a hundred million.
	static constexpr int64_t kBytesPerInstruction = 8;
	// Counts work a C function does for the running script against its budget, as that many
	// instructions: past the budget, the script error the count hook raises.
	void ChargeWork(lua_State* L, int64_t instructions);
	// Time spent in a C function whose work no count sees is charged as the instructions an empty
	// loop runs meanwhile, at the low end of the rate bench/luapatterns_bench's BM_EmptyLoop
	// measures.
	static constexpr int64_t kInstructionsPerSecond = 250'000'000;

	// Charges each C call run through it by the processor time it takes, beyond the instructions
	// and bytes counted meanwhile: table.concat asked for each match of string.gsub walks a big
	// table without running an instruction or making a byte. One timer serves a run of calls.
	class CallTimer {
	public:
		explicit CallTimer(lua_State* L);
		// Calls the function below the top `arguments` values as lua_call does, then charges it.
		// A call that raises an error is charged too before the error goes on; past the budget,
		// the budget's error goes instead.
		void Call(int arguments, int results);

	private:
		void _Begin();
		void _End();
		lua_State* fL;
		VD_LuaEngine* fEngine;
		std::chrono::steady_clock::time_point fStart;
		int64_t fCounted = 0;
		// The thread's processor time when last read, and the budget's count then (the charge
		// of that reading's call included); negative before the first call.
		std::chrono::nanoseconds fThreadTime {-1};
		int64_t fCountedAtReading = 0;
	};

	// Raises Lua's memory error ("not enough memory", with its status) from a C function: a
	// memory error caught to be charged goes on as the memory error it was.
	static void RaiseMemoryError(lua_State* L);

	// The processor time one call under a stopping budget (a layer script's) may take on its
	// thread: the backstop for work no count sees, such as a slow program call repeated. Far
	// above what the counted budget takes, so that a script that fills the memory limit with
	// program objects meets the memory limit first. 0: no limit.
	static constexpr std::chrono::milliseconds kDefaultTimeBudget {60'000};
	void SetTimeBudget(std::chrono::milliseconds time);
	std::chrono::milliseconds TimeBudget() const { return fTimeBudget; }

	// Bytes the state may hold; an allocation past it fails the way Lua expects, with the
	// script error "not enough memory". 0: no limit.
	static constexpr size_t kDefaultMemoryLimit = size_t {512} << 20;
	void SetMemoryLimit(size_t bytes) { fMemoryLimit = bytes; }
	size_t MemoryLimit() const { return fMemoryLimit; }
	// Bytes the state holds now, native objects made by scripts included.
	size_t MemoryInUse() const { return fMemoryInUse + fNativeInUse.load(); }
	// Counts a native object a script makes against the limit, collecting once when it does not
	// fit: false (and the running budget marked out of memory) when it still does not. L is the
	// state or thread the script runs on.
	[[nodiscard]] bool ChargeNative(lua_State* L, size_t bytes);
	// The object's bytes go when the object does; takes no lock (objects go on any thread).
	void CreditNative(size_t bytes);
	// Whether a script call runs now: code that runs outside any (a finalizer in a collection
	// step or at close) has no script to be named after.
	bool IsRunningScript() const { return fBudget != nullptr; }

	// Runs script calls under one budget while it lives: the calls inside (nested ones
	// included) end with a script error naming `who` once they pass the budget. An inner
	// budget counts on its own and gives the outer one back its count when it ends. With
	// quiet, the overrun's error is no text, so that nothing is printed for it.
	class Budget {
	public:
		Budget(VD_LuaEngine& engine, const char* who, VD_ScriptOverrun overrun, bool quiet = false);
		~Budget();
		Budget(const Budget&) = delete;
		Budget& operator=(const Budget&) = delete;
		// Whether a call under it passed the budget and was stopped.
		bool Stopped() const { return fStopped; }
		// Whether it was the processor time, rather than the count, that stopped it.
		bool StoppedByTime() const { return fStoppedByTime; }
		// Whether a call under it ran out of the memory the scripts may hold.
		bool OutOfMemory() const { return fOutOfMemory; }

	private:
		friend class VD_LuaEngine;
		VD_LuaEngine& fEngine;
		Budget* fOuter;
		std::string fWho;
		VD_ScriptOverrun fOverrun;
		bool fQuiet;
		int64_t fUsed = 0;
		// The thread's processor time when the budget began.
		std::chrono::nanoseconds fStartTime;
		// When the count, and the processor time, were last looked at.
		std::chrono::steady_clock::time_point fLastLook;
		std::chrono::steady_clock::time_point fLastTimeLook;
		// Bytes allocated not yet counted as an instruction.
		size_t fBytesMade = 0;
		bool fStopped = false;
		bool fStoppedByTime = false;
		bool fOutOfMemory = false;
	};

	// For the hook and the allocator.
	void _CountInstructions(lua_State* L);
	// Whether the running budget has stopped its call (none running: false).
	bool _BudgetStopped() const { return fBudget != nullptr && fBudget->fStopped; }
	void* _Allocate(void* block, size_t oldSize, size_t size);

	// lua_pcall, under a budget of its own for `who` when none is running; a memory error is
	// printed. Gives Lua's status.
	int ProtectedCall(int arguments, int results, int handler, const char* who);

	// Runs work(L) in a protected call, with the top `arguments` values of L as its stack, and
	// leaves the `results` values it pushed last in their place. Outside a protected call Lua
	// has no way back from an error and ends the program: any step that allocates (a string, a
	// table, a script object) fails once the scripts hold all the memory they may. False, with
	// the arguments taken and nothing left, when work raised an error.
	template <class F> static bool RunProtected(lua_State* L, int arguments, int results, const F& work)
	{
		return _RunProtected(L, arguments, results,
		    [](lua_State* state, const void* data) { (*static_cast<const F*>(data))(state); }, &work);
	}

	// Pushes the global's value without metamethods, or nil. A name that is no key yet is a new
	// string: with no memory left for it, there is no such global either. False when the lookup
	// found no memory to run in, nil pushed.
	static bool PushGlobalRaw(lua_State* L, const char* name);
	// Pops the top value into the global name without metamethods; false when the key found no
	// memory, the value taken all the same.
	static bool SetGlobalRaw(lua_State* L, const char* name);

private:
	static bool _RunProtected(lua_State* L, int arguments, int results,
	    void (*work)(lua_State*, const void*), const void* data);
	int _FinishCall(int results);
	// A call that ran out of memory: the running budget is marked, and unless it is quiet the
	// error is printed, naming `who` when no budget runs.
	void _NoteMemoryError(const char* who);
	// Counts instructions against the running budget; raises the budget's error when it has
	// passed its count or its time.
	void _Spend(lua_State* L, int64_t instructions);
	// Whether the budget passed its count or time; with kAsk the user may give it another run.
	bool _Overrun(Budget& budget, std::chrono::steady_clock::time_point now);
	// An instruction slower than this on average (a call into the program) has the count looked
	// at after every instruction.
	static constexpr std::chrono::microseconds kSlowInstruction {50};
	// How often the processor time is read (a system call) while a call runs.
	static constexpr std::chrono::milliseconds kTimeLookInterval {1};
	// A timed C call longer than this by the clock may hold time the thread waited for a core:
	// it is charged by the processor time the thread used since the clock was last read, less
	// what the budget counted meanwhile (reading that clock is a system call, too slow to make
	// at every call).
	static constexpr std::chrono::microseconds kLongCall {50};
	// A size the allocator never gives (RaiseMemoryError asks for it); a userdata this large is
	// no object Lua refuses as too big.
	static constexpr size_t kUnallocatable = (SIZE_MAX >> 1) + 1;
	// Instructions and bytes the running budget has counted.
	int64_t _Counted() const;

	lua_State* fState = nullptr;
	Budget* fBudget = nullptr;
	int64_t fInstructionBudget = kDefaultInstructionBudget;
	int64_t fPeakCallInstructions = 0;
	std::chrono::milliseconds fTimeBudget = kDefaultTimeBudget;
	size_t fMemoryLimit = kDefaultMemoryLimit;
	size_t fMemoryInUse = 0;
	// The native objects scripts made and that still live.
	std::atomic<size_t> fNativeInUse {0};
	std::vector<int> fSavedTops;
	std::string fCallName;
	int fArgCount = 0;
	// An argument of the prepared call could not be made: the call is not made either.
	bool fArgumentFailed = false;
	int fHandlerIndex = 0;
};
