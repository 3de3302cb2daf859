#include "archive/nio/transform.h"

#include <exception>

#include "archive/basic/exception.h"
#include "archive/nio/input.h"
#include "archive/nio/output.h"

namespace nio {

void transform::run()
{
	// Abandoning both sides wakes whoever waits on a pipe at either end.
	try {
		process();
	} catch (const basic::cloneable_exception&) {
		fSource->abandon();
		fTarget->abandon();
		throw;
	} catch (const std::exception&) {
		fSource->abandon();
		fTarget->abandon();
		throw;
	} catch (...) {
		fSource->abandon();
		fTarget->abandon();
		throw basic::algorithm_exception("transform failure (algorithm error or bad input)");
	}
	fSource->finish();
	fTarget->finish();
}

} // namespace nio
