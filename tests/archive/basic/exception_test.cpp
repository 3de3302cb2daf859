#include "archive/basic/exception.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

#include <gtest/gtest.h>

#include "archive/fs/filesystem_exception.h"
#include "archive/nio/exception.h"

namespace {

// Raises a clone and answers whether the clone was thrown as exactly type E.
template <class E> bool RaisesAs(const basic::cloneable_exception& original, const char* message)
{
	const std::unique_ptr<basic::cloneable_exception> clone = original.clone();
	try {
		clone->raise();
	} catch (const E& e) {
		return typeid(e) == typeid(E) && std::string(e.message()) == message;
	} catch (...) {
		return false;
	}
	return false;
}

TEST(ExceptionTest, CloneAndRaiseKeepClassAndMessage)
{
	EXPECT_TRUE(RaisesAs<basic::exception>(basic::exception("a"), "a"));
	EXPECT_TRUE(RaisesAs<basic::algorithm_exception>(basic::algorithm_exception("b"), "b"));
	EXPECT_TRUE(RaisesAs<basic::hopeless_exception>(basic::hopeless_exception("c"), "c"));
	EXPECT_TRUE(RaisesAs<basic::digest_exception>(basic::digest_exception("d"), "d"));
	EXPECT_TRUE(RaisesAs<basic::format_exception>(
	    basic::format_exception("bad zip header"), "bad zip header"));
	EXPECT_TRUE(RaisesAs<basic::version_exception>(basic::version_exception("f"), "f"));
	EXPECT_TRUE(RaisesAs<basic::passphrase_exception>(basic::passphrase_exception("g"), "g"));
	EXPECT_TRUE(RaisesAs<basic::thread_exception>(basic::thread_exception("h"), "h"));
	EXPECT_TRUE(RaisesAs<basic::timeout_exception>(basic::timeout_exception("i"), "i"));
	EXPECT_TRUE(RaisesAs<basic::cancel_exception>(basic::cancel_exception("j"), "j"));
	EXPECT_TRUE(RaisesAs<nio::exception>(nio::exception("k"), "k"));
}

TEST(ExceptionTest, CopiesShareTheMessageText)
{
	static const char kText[] = "cannot create a thread";
	const basic::exception original(kText);
	const basic::exception copy(original);
	EXPECT_EQ(copy.message(), kText);
	const auto clone = original.clone();
	EXPECT_EQ(dynamic_cast<const basic::exception&>(*clone).message(), kText);
}

TEST(ExceptionTest, FamilyCatchesDerivedClasses)
{
	EXPECT_THROW(throw basic::hopeless_exception("x"), basic::algorithm_exception);
	EXPECT_THROW(throw basic::version_exception("x"), basic::format_exception);
	EXPECT_THROW(throw fs::filesystem_exception("cannot read", "/x", 5), nio::exception);
	EXPECT_THROW(throw nio::exception("x"), basic::exception);
}

TEST(ExceptionTest, StdExceptionRaisesTheStandardClass)
{
	const auto raise = [](int32_t code) { basic::std_exception(code, "text").raise(); };
	EXPECT_THROW(raise(basic::std_exception::kBadAlloc), std::bad_alloc);
	EXPECT_THROW(raise(basic::std_exception::kBadException), std::bad_exception);
	EXPECT_THROW(raise(basic::std_exception::kBadCast), std::bad_cast);
	EXPECT_THROW(raise(basic::std_exception::kBadTypeid), std::bad_typeid);
	EXPECT_THROW(raise(basic::std_exception::kLengthError), std::length_error);
	EXPECT_THROW(raise(basic::std_exception::kDomainError), std::domain_error);
	EXPECT_THROW(raise(basic::std_exception::kOutOfRange), std::out_of_range);
	EXPECT_THROW(raise(basic::std_exception::kInvalidArgument), std::invalid_argument);
	EXPECT_THROW(raise(basic::std_exception::kRangeError), std::range_error);
	EXPECT_THROW(raise(basic::std_exception::kOverflowError), std::overflow_error);
	EXPECT_THROW(raise(basic::std_exception::kUnderflowError), std::underflow_error);
	try {
		raise(basic::std_exception::kLengthError);
	} catch (const std::length_error& e) {
		EXPECT_STREQ(e.what(), "text");
	}
	try {
		raise(77);
		FAIL();
	} catch (const basic::std_exception& e) {
		EXPECT_EQ(e.code(), basic::std_exception::kOther);
		EXPECT_STREQ(e.message(), "text");
	}
}

TEST(ExceptionTest, StdExceptionOwnsItsText)
{
	std::unique_ptr<basic::cloneable_exception> clone;
	{
		std::string text = "gone soon";
		clone = basic::std_exception(0, text.c_str()).clone();
		text.assign("overwritten");
	}
	try {
		clone->raise();
	} catch (const basic::std_exception& e) {
		EXPECT_STREQ(e.message(), "gone soon");
	}
}

} // namespace
