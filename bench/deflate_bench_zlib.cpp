// zlib's side of deflate_bench, in a file of its own: zlib's global function
// deflate() and the engine's namespace deflate cannot meet in one file.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> zlib_compress2(const std::vector<uint8_t>& data, int level)
{
	uLongf size = compressBound(data.size());
	std::vector<uint8_t> out(size);
	compress2(out.data(), &size, data.data(), data.size(), level);
	out.resize(size);
	return out;
}

size_t zlib_compress2_into(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, int level)
{
	if (out.size() < compressBound(data.size()))
		out.resize(compressBound(data.size()));
	uLongf size = out.size();
	compress2(out.data(), &size, data.data(), data.size(), level);
	return size;
}

size_t zlib_uncompress(std::vector<uint8_t>& out, const std::vector<uint8_t>& stream)
{
	uLongf size = out.size();
	uncompress(out.data(), &size, stream.data(), stream.size());
	return size;
}
