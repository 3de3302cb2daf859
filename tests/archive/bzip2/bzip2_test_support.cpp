#include "archive/bzip2/bzip2_test_support.h"

#include "archive/basic/exception.h"
#include "archive/bzip2/decompressor.h"
#include "archive/bzip2/output.h"
#include "archive/archive_test_support.h"

namespace bzip2_test {

std::string Compress(const std::string& data, int level, size_t piece)
{
	archive_test::memory_output target;
	bzip2::output out(&target, level);
	out.open();
	for (size_t done = 0; done < data.size(); done += piece)
		out.write(data.data() + done, std::min(piece, data.size() - done));
	out.close();
	return target.fData;
}

decoded Decompress(const std::string& compressed)
{
	decoded result;
	archive_test::memory_input source(compressed);
	archive_test::memory_output target;
	bzip2::decompressor coder(&source, &target);
	try {
		coder.process();
	} catch (const basic::exception& e) {
		result.error = e.message();
	}
	result.data = target.fData;
	char buffer[4096];
	size_t n;
	while ((n = source.read(buffer, sizeof(buffer))) > 0)
		result.rest.append(buffer, n);
	return result;
}

} // namespace bzip2_test
