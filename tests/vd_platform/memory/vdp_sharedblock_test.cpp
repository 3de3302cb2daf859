#include "vd_platform/memory/vdp_sharedblock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "vd_platform/process/vdp_childlimits.h"

#include <gtest/gtest.h>

namespace {

// Fills bytes of the block with a pattern that tells every offset apart.
void Fill(uint8_t* data, uint64_t from, uint64_t to)
{
	for (uint64_t i = from; i < to; i++)
		data[i] = uint8_t(i * 131 + 7);
}

// Runs work in a forked child and gives its exit code, -1 when it did not exit by itself.
int InChild(const std::function<int()>& work)
{
	const pid_t pid = fork();
	if (pid == 0)
		_exit(work());
	if (pid < 0)
		return -1;
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Holds(const uint8_t* data, uint64_t from, uint64_t to)
{
	for (uint64_t i = from; i < to; i++)
		if (data[i] != uint8_t(i * 131 + 7))
			return false;
	return true;
}

TEST(SharedBlock, GrowingAndShrinkingKeepsWhatWasWritten)
{
	vdp::SharedBlock block;
	ASSERT_TRUE(block.IsValid());
	ASSERT_TRUE(block.Resize(4096));
	Fill(static_cast<uint8_t*>(block.Data()), 0, 4096);
	// Past a page boundary and across sizes the kernel may move the mapping for.
	ASSERT_TRUE(block.Resize(10 << 20));
	EXPECT_TRUE(Holds(static_cast<uint8_t*>(block.Data()), 0, 4096));
	Fill(static_cast<uint8_t*>(block.Data()), 4096, 10 << 20);
	ASSERT_TRUE(block.Resize(5000));
	EXPECT_EQ(block.Size(), 5000u);
	EXPECT_TRUE(Holds(static_cast<uint8_t*>(block.Data()), 0, 5000));
	ASSERT_TRUE(block.Resize(0));
	EXPECT_EQ(block.Data(), nullptr);
}

TEST(SharedBlock, WhatAChildWritesTheParentReads)
{
	vdp::SharedBlock block;
	ASSERT_TRUE(block.IsValid());
	constexpr uint64_t kBytes = (3 << 20) + 17;
	const int code = InChild([&] {
		if (!block.Resize(kBytes))
			return 1;
		Fill(static_cast<uint8_t*>(block.Data()), 0, kBytes);
		return 0;
	});
	ASSERT_EQ(code, 0);
	// The child's mapping is its own: the parent's block maps nothing until it asks.
	EXPECT_EQ(block.Data(), nullptr);
	ASSERT_TRUE(block.MapWhole());
	ASSERT_EQ(block.Size(), kBytes);
	EXPECT_TRUE(Holds(static_cast<uint8_t*>(block.Data()), 0, kBytes));

	const uint64_t size = block.Size();
	void* taken = block.TakeMapping();
	EXPECT_EQ(block.Data(), nullptr);
	EXPECT_TRUE(Holds(static_cast<uint8_t*>(taken), 0, kBytes));
	vdp::SharedBlock::ReleaseMapping(taken, size);
}

TEST(SharedBlock, AChildCannotSizeItPastItsAddressSpaceBound)
{
	vdp::SharedBlock block;
	ASSERT_TRUE(block.IsValid());
	const int code = InChild([&] {
		vdp::limits::RememberInheritedLimits();
		vdp::limits::LimitAddressSpace(64 << 20);
		return block.Resize(uint64_t(256) << 20) ? 0 : 2;
	});
	EXPECT_EQ(code, 2);
}

TEST(SharedBlock, AnEmptyFileMapsAsNothing)
{
	vdp::SharedBlock block;
	ASSERT_TRUE(block.IsValid());
	ASSERT_TRUE(block.MapWhole());
	EXPECT_EQ(block.Data(), nullptr);
	EXPECT_EQ(block.Size(), 0u);
}

} // namespace
