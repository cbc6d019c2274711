#include "gui/displays/WaveformGraph.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

namespace components
{
AudioVisualizer::AudioVisualizer(int capacityToUse, int samplesPerPointToUse)
    : capacity(capacityToUse), visibleSpan(juce::jmin(1024, capacityToUse))
{
    envelope.samplesPerPoint = samplesPerPointToUse;
    envelope.points.insertMultiple(0, juce::Range<float>(), capacity);
    setInterceptsMouseClicks(false, false);
}

void AudioVisualizer::pushSample(float v)
{
    const int left = envelope.samplesLeft.fetch_sub(1);
    if (left > 1)
    {
        envelope.gatheringMin = juce::jmin(envelope.gatheringMin, v);
        envelope.gatheringMax = juce::jmax(envelope.gatheringMax, v);
        return;
    }

    auto completed = juce::Range<float>(envelope.gatheringMin, envelope.gatheringMax);
    // Silence shows as a hairline rather than nothing at all.
    if (juce::approximatelyEqual(completed.getStart(), 0.0f) && juce::approximatelyEqual(completed.getEnd(), 0.0f))
        completed = { -0.0005f, 0.0005f };
    envelope.points.remove(0);
    envelope.points.add(completed);
    envelope.samplesLeft.store(envelope.samplesPerPoint);
    envelope.gatheringMin = envelope.gatheringMax = v;
}

void AudioVisualizer::push(const std::vector<std::vector<float>>& channels)
{
    if (channels.empty() || channels.front().empty())
        return;

    merged.assign(channels.front().begin(), channels.front().end());
    for (size_t c = 1; c < channels.size(); ++c)
    {
        const auto count = juce::jmin(merged.size(), channels[c].size());
        for (size_t i = 0; i < count; ++i)
            if (std::abs(channels[c][i]) > std::abs(merged[i]))
                merged[i] = channels[c][i];
    }

    for (auto v : merged)
        pushSample(v);
}

void AudioVisualizer::paint(juce::Graphics& g)
{
    const int s = visibleSpan, c = capacity, d = c - s;
    auto point = [this](int i) { return i < envelope.points.size() ? envelope.points.getReference(i) : juce::Range<float>(); };

    path.clear();
    path.preallocateSpace(4 * c + 8);
    for (int i = 0; i < s; ++i)
    {
        const float y = -point(d + i).getEnd();
        if (i == 0)
            path.startNewSubPath(0.0f, y);
        else
            path.lineTo((float) i, y);
    }
    for (int i = c - 1; i >= d; --i)
        path.lineTo((float) (i - d), -point(i).getStart());
    path.closeSubPath();

    const auto w = (float) getWidth(), h = (float) getHeight();
    // x: 0..s -> 0..w; y: -1..1 -> 10 %..90 % of the height.
    const auto transform = juce::AffineTransform::scale(w / (float) s, 0.4f * h).translated(0.0f, 0.5f * h);
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;
    g.setColour(colour);
    g.fillPath(path, transform);
}

WaveformGraph::WaveformGraph(std::shared_ptr<services::WaveformBufferQueueService> queueToUse,
                             std::function<void(bool)> visibilityCallbackToUse)
    : visibilityCallback(std::move(visibilityCallbackToUse)), queue(std::move(queueToUse))
{
    inputEnvelope = std::make_shared<AudioVisualizer>(maximumSpan, samplesPerPoint);
    outputEnvelope = std::make_shared<AudioVisualizer>(maximumSpan, samplesPerPoint);
    inputEnvelope->colour = juce::Colour(0xffeda960);
    outputEnvelope->colour = juce::Colour(0xccffffff);
    for (auto& envelope : { inputEnvelope, outputEnvelope })
    {
        envelope->setVisibleSpan(visibleSpan);
        envelope->setSize(getWidth(), getHeight());
        addAndMakeVisible(*envelope);
    }
    inputEnvelope->toBehind(outputEnvelope.get());
    setBufferedToImage(true);
    startTimer(8);
}

WaveformGraph::~WaveformGraph()
{
    stopTimer();
}

void WaveformGraph::timerCallback()
{
    if (queue != nullptr)
    {
        inputEnvelope->push(queue->popAllInput());
        outputEnvelope->push(queue->popAllOutput());
    }
    inputEnvelope->repaint();
    outputEnvelope->repaint();
}

void WaveformGraph::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    float corner = 14.0f;
    if (auto* baseLookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&getLookAndFeel()))
        corner = baseLookAndFeel->getCornerSize();

    juce::Path clip;
    const bool multiBand = stateName == "multiBand_0" || stateName == "multiBand_1" || stateName == "multiBand_2";
    if (stateName == "singleBand" || multiBand)
        clip.addRoundedRectangle(0.0f, 0.0f, (float) w, (float) h, corner, corner, true, true, ! multiBand, ! multiBand);
    g.reduceClipRegion(clip);

    g.fillAll(juce::Colour(0xff0a0a0a));
    g.setColour(juce::Colour(0xff272727));
    for (int i = 1; i <= 10; ++i)
        g.fillRect(i * w / 10, 0, 1, h);
    for (int j = 1; j <= 10; ++j)
        g.fillRect(0, j * h / 10, w, 1);
}

void WaveformGraph::resized()
{
    for (auto& envelope : { inputEnvelope, outputEnvelope })
        envelope->setBounds(envelope->getX(), envelope->getY(), getWidth(), getHeight());
}

void WaveformGraph::visibilityChanged()
{
    if (visibilityCallback)
        visibilityCallback(isVisible());
}

void WaveformGraph::zoom(float wheelDelta)
{
    const float b = juce::jlimit(-1.0f, 1.0f, 0.1f * wheelDelta);
    visibleSpan = juce::jlimit(minimumSpan, maximumSpan, visibleSpan - (int) ((float) zoomStep * b));
    inputEnvelope->setVisibleSpan(visibleSpan);
    outputEnvelope->setVisibleSpan(visibleSpan);
}
} // namespace components

namespace listeners
{
void WaveformMouseListener::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto position = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    if (graph.getGraphScreenBounds().contains(position))
        graph.zoom(wheel.deltaY);
}
} // namespace listeners
