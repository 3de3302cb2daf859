#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(FILE* out)
{
	std::fprintf(out,
	    "Kovo %s\n"
	    "usage: kovo [-render|-r options document] [documents...]\n",
	    KOVO_VERSION);
}

} // namespace

int main(int argc, char** argv)
{
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-version") == 0) {
			std::printf("Kovo %s\n", KOVO_VERSION);
			return 0;
		}
	}
	PrintUsage(stdout);
	return 0;
}
