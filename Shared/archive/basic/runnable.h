#pragma once

namespace basic {

// Anything that runs on a worker thread.
class runnable {
public:
	virtual ~runnable() = default;
	virtual void run() = 0;
};

} // namespace basic
