// The host hands the plug-in a state blob it saved earlier, but projects are shared and files
// get damaged: whatever the bytes, setStateInformation must not crash, hang or take unbounded
// memory, and what it sets must be valid.
#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& processor = vorel::fuzz::processor();
    vorel::fuzz::resetState();

    // An odd first byte: the rest is the blob as it is. Otherwise the rest is XML text that
    // gets a valid header, so the fuzzer spends its time in the XML.
    if (size > 0 && (data[0] & 1) != 0)
    {
        processor.setStateInformation(data + 1, (int) size - 1);
    }
    else
    {
        juce::MemoryBlock blob;
        blob.append("\x56\x43\x32\x21", 4);
        const auto length = (juce::uint32) (size > 0 ? size - 1 : 0);
        const juce::uint8 lengthBytes[4] = { (juce::uint8) length, (juce::uint8) (length >> 8),
                                             (juce::uint8) (length >> 16), (juce::uint8) (length >> 24) };
        blob.append(lengthBytes, 4);
        if (size > 1)
            blob.append(data + 1, size - 1);
        blob.append("", 1);
        processor.setStateInformation(blob.getData(), (int) blob.getSize());
    }

    vorel::fuzz::checkParameters();
    return 0;
}
