#include "vd_platform/process/vdp_stopsignals.h"

#include <csignal>

namespace vdp {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];

} // namespace

struct StopSignals::Kept {
	struct sigaction previous[kCount] {};
	bool caught[kCount] {};
};

StopSignals::StopSignals(void (*handler)(int signal))
    : fHandler(handler)
    , fKept(std::make_unique<Kept>())
{
	Catch();
}

StopSignals::~StopSignals()
{
	Release();
}

void StopSignals::Catch()
{
	struct sigaction action {};
	action.sa_handler = fHandler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	for (size_t i = 0; i < kCount; i++) {
		if (fKept->caught[i])
			continue;
		struct sigaction found {};
		if (sigaction(kSignals[i], nullptr, &found) != 0
		    || ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN))
			continue;
		fKept->caught[i] = sigaction(kSignals[i], &action, &fKept->previous[i]) == 0;
	}
}

void StopSignals::Release()
{
	for (size_t i = 0; i < kCount; i++) {
		if (fKept->caught[i])
			(void)sigaction(kSignals[i], &fKept->previous[i], nullptr);
		fKept->caught[i] = false;
	}
}

const char* StopSignals::Name(int signal)
{
	switch (signal) {
	case SIGTERM:
		return "SIGTERM";
	case SIGINT:
		return "SIGINT";
	case SIGHUP:
		return "SIGHUP";
	default:
		return nullptr;
	}
}

} // namespace vdp
