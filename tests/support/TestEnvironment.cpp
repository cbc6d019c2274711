/*
 * Gives tests a private settings folder, scratch folders that delete themselves, parameter access
 * by id in plain units, processor setup for a mono or stereo layout and block-wise processing of a
 * long buffer. It also replaces the global allocation functions so a test can count heap
 * allocations on its own thread. AllocationCounter::arm starts counting, and disarm stops
 * counting, returns the total and resets it to zero. In sanitizer builds the replacements are
 * compiled out, and AllocationCounter::available reports that.
 */
#include "support/TestEnvironment.h"

#include "core/ParameterValues.h"
#include "core/VorelAudioProcessor.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace vorel::test
{
namespace
{
juce::File dataHome;
}

// The name joins the process id and a random 64-bit hex value, so separate runs never share a
// folder. setenv's last argument overwrites any existing XDG_DATA_HOME, so this must run before
// any code reads that variable.
void useTemporaryDataHome()
{
    // Unique per process: CTest runs many test processes at once, and a shared folder would mix
    // their logs and settings (or be deleted under one of them).
    dataHome = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("vorel-tests-" + juce::String((int) ::getpid()) + "-"
                                 + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
    dataHome.createDirectory();
    ::setenv("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
}

void removeTemporaryDataHome()
{
    // Does nothing if useTemporaryDataHome was never called or the folder is already gone.
    if (dataHome.isDirectory())
        dataHome.deleteRecursively();
}

juce::File temporaryDataHome()
{
    // This is only the folder chosen by the last useTemporaryDataHome call; before that call it is
    // a default File.
    return dataHome;
}

TemporaryFolder::TemporaryFolder()
{
    // Uses the same pid-plus-random naming as the data home, with a different prefix.
    folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getChildFile("vorel-test-" + juce::String((int) ::getpid()) + "-"
                               + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

void setParameter(VorelAudioProcessor& processor, const juce::String& id, float value)
{
    // In release builds jassert is compiled out, so an unknown id fails silently.
    [[maybe_unused]] const bool found = vorel::parameters::setPlainValue(processor, id, value);
    jassert(found);
}

float getParameter(VorelAudioProcessor& processor, const juce::String& id)
{
    return vorel::parameters::getPlainValue(processor, id);
}

void prepare(VorelAudioProcessor& processor, double sampleRate, int blockSize, int channels)
{
    // Any channel count other than 1 gets a stereo layout; for example, 6 becomes stereo.
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(layout);
    buses.outputBuses.add(layout);
    // The layout is set before prepareToPlay so the processor prepares for the final channel
    // count.
    processor.setBusesLayout(buses);
    processor.prepareToPlay(sampleRate, blockSize);
}

void processInBlocks(VorelAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    // The last block is short. For example, 1000 samples in blocks of 256 give 256, 256, 256 and
    // then 232.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int count = juce::jmin(blockSize, buffer.getNumSamples() - start);
        // The block reuses the buffer's own channel pointers, starting at an offset, so processing
        // writes straight into the caller's buffer.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
        processor.processBlock(block, midi);
    }
}

namespace
{
// Thread-local, so allocations made on other threads never enter this thread's count.
thread_local bool counting = false;
thread_local long long allocations = 0;
} // namespace

void AllocationCounter::arm()
{
    counting = true;
}

long long AllocationCounter::disarm()
{
    counting = false;
    const auto counted = allocations;
    allocations = 0;
    return counted;
}

void noteAllocation()
{
    if (counting)
        ++allocations;
}
} // namespace vorel::test

// Counting replacements of the global allocation functions (the sanitizer builds keep theirs).
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
void* operator new(std::size_t size)
{
    vorel::test::noteAllocation();
    // A zero-size request is bumped to 1 byte, so the result is still a distinct non-null pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    vorel::test::noteAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    vorel::test::noteAllocation();
    // aligned_alloc needs the size to be a multiple of the alignment, so the size is rounded up.
    // For example, 20 bytes at alignment 16 becomes 32.
    if (void* p = std::aligned_alloc((size_t) alignment, ((size + (size_t) alignment - 1) / (size_t) alignment) * (size_t) alignment))
        return p;
    throw std::bad_alloc();
}

extern "C"
{
// glibc's internal allocators, so the malloc, calloc and realloc replacements below can forward to
// them instead of calling themselves.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size)
{
    vorel::test::noteAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    vorel::test::noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    vorel::test::noteAllocation();
    return __libc_realloc(p, size);
}
}

// Every delete form releases with free, which pairs with the malloc and aligned_alloc calls in the
// new operators above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif
