#pragma once

#include <cstdint>
#include <string>

namespace generic {

class item;
class directory;
class file;
class fork;
class mover;
class passphrase;

// Something an archive contains, as readers produce and writers consume it.
// Clients test an element by its views, not by casts.
class element {
public:
	enum : int32_t {
		kDirectory = 1,
		kFile = 2,
		kFork = 3,
		kMover = 4,
		kPassphrase = 5,
	};

	element(int32_t kind, std::string name = {})
	    : fKind(kind)
	    , fName(std::move(name))
	{
	}
	element(const element&) = default;
	element& operator=(const element&) = default;
	virtual ~element() = default;

	virtual item* as_item() { return nullptr; }
	virtual const item* as_item() const { return nullptr; }
	virtual directory* as_directory() { return nullptr; }
	virtual const directory* as_directory() const { return nullptr; }
	virtual file* as_file() { return nullptr; }
	virtual const file* as_file() const { return nullptr; }
	virtual fork* as_fork() { return nullptr; }
	virtual const fork* as_fork() const { return nullptr; }
	virtual mover* as_mover() { return nullptr; }
	virtual const mover* as_mover() const { return nullptr; }
	virtual passphrase* as_passphrase() { return nullptr; }
	virtual const passphrase* as_passphrase() const { return nullptr; }

	int32_t kind() const noexcept { return fKind; }
	// UTF-8, '/' between folders, no trailing '/'.
	const std::string& name() const noexcept { return fName; }
	void set_name(std::string name) { fName = std::move(name); }

protected:
	int32_t fKind;
	std::string fName;
};

} // namespace generic
