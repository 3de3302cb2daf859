#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, with null, removes) an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
	ScopedEnvironment(const char* name, const char* value)
	    : fName(name)
	{
		if (const char* old = std::getenv(name))
			fOld = old;
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	ScopedEnvironment(const char* name, const std::string& value)
	    : ScopedEnvironment(name, value.c_str())
	{
	}
	~ScopedEnvironment()
	{
		if (fOld)
			setenv(fName.c_str(), fOld->c_str(), 1);
		else
			unsetenv(fName.c_str());
	}
	ScopedEnvironment(const ScopedEnvironment&) = delete;
	ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
	std::string fName;
	std::optional<std::string> fOld;
};
