#include "vd_base/foundation/vd_error.h"

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_string.h"

namespace {

TEST(VD_Error, TheRecordKeepsItsOwnCopiesOfTheTexts)
{
	VD_String message("Could not open the file.");
	VD_Error* error = NewError(-4, message, "KovoDocError");
	message.Set("changed");

	EXPECT_EQ(error->fCode, -4);
	EXPECT_STREQ(error->fDomain->Buffer(), "KovoDocError");
	EXPECT_STREQ(error->fMessage->Buffer(), "Could not open the file.");
	EXPECT_EQ(error->fUnderlyingError, nullptr);
	DeleteOwnedError(error);
	EXPECT_EQ(error, nullptr);
	DeleteOwnedError(error); // an empty holder: nothing
}

TEST(VD_Error, FreeingARecordFreesItsWholeChainOfCauses)
{
	// Run under the sanitizers, a leak or double free anywhere in the chain is reported.
	VD_Error* outer = NewError(-1, "Saving failed", "KovoDocError");
	outer->fUnderlyingError.reset(NewError(-5, "Writing the archive failed", "VDZipArchiveError"));
	outer->fUnderlyingError->fUnderlyingError.reset(NewError(-28, "No space left", "POSIX"));

	const VD_Error* root = outer->fUnderlyingError->fUnderlyingError.get();
	EXPECT_EQ(root->fCode, -28);
	EXPECT_STREQ(root->fDomain->Buffer(), "POSIX");
	DeleteOwnedError(outer);
}

} // namespace
