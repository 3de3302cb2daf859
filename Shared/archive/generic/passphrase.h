#pragma once

#include "archive/generic/element.h"

namespace generic {

// Produced by a reader before the data of an encrypted entry when it has no
// passphrase: the caller sets one before it resumes.
class passphrase : public element {
public:
	explicit passphrase(std::string name = {})
	    : element(kPassphrase, std::move(name))
	{
	}

	passphrase* as_passphrase() override { return this; }
	const passphrase* as_passphrase() const override { return this; }
};

} // namespace generic
