/*
 * Implements the multiband panel: a two-thumb crossover slider on a logarithmic scale that paints
 * its own thumbs and frequency labels, solo and mute buttons that place themselves between band
 * edges and drive per-band off parameters, a threshold line drawn over the waveform, a switch
 * between single and multiband states, and the definition that builds and places these components.
 * FrequencySlider::paint writes each thumb's left pixel edge to lowThumbX and highThumbX, and the
 * X listeners copy a watched juce::Value into a BandButton's left or right edge. Solo and mute
 * buttons act only after setUp. Each band's solo and mute hold shared pointers to each other, so
 * release() must run before either can be freed. A press on the spectrum, turned into a band
 * index, switches the GUI state through selectBand.
 */
#include "gui/multiband/MultiBand.h"
#include "core/DataFolders.h"
#include "core/ParametersTreeStateService.h"
#include "gui/framework/ComponentActions.h"
#include "gui/layout/LayoutActions.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>

namespace components
{
namespace
{
// Corner radius from the product look-and-feel; any other look-and-feel gets 14, the x1 size.
float cornerSizeOf(juce::Component& component)
{
    if (auto* baseLookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&component.getLookAndFeel()))
        return baseLookAndFeel->getCornerSize();
    return 14.0f;
}

// Sets the state name on the component's GUI definition and reapplies it; does nothing when no
// definition is found.
void setDefinitionState(juce::Component* component, const char* state)
{
    if (auto definition = zel::components::findGuiDefinition(component))
    {
        definition->guiState = state;
        definition->apply();
    }
}
} // namespace

//==============================================================================
FrequencySlider::FrequencySlider()
{
    // One thumb per crossover: the low one is the min value, the high one the max. The popup
    // bubble is off because paint draws its own labels.
    setSliderStyle(juce::Slider::TwoValueHorizontal);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setPopupDisplayEnabled(false, false, nullptr, 2000);
}

// Log mapping: f0 = maximumFrequency / points sits at proportion 0 and maximumFrequency at 1, with
// equal length per decade. Values below 1e-6 are clamped so log10 never sees zero or negatives.
// Values under f0 give a negative proportion.
double FrequencySlider::valueToProportionOfLength(double value)
{
    const double f0 = maximumFrequency / (double) points;
    return (std::log10(juce::jmax(value, 1.0e-6)) - std::log10(f0)) / (std::log10((double) maximumFrequency) - std::log10(f0));
}

// Inverse of valueToProportionOfLength: proportion 0.5 gives the geometric mean of f0 and
// maximumFrequency.
double FrequencySlider::proportionOfLengthToValue(double proportion)
{
    const double f0 = maximumFrequency / (double) points;
    return std::pow(10.0, (std::log10((double) maximumFrequency) - std::log10(f0)) * proportion + std::log10(f0));
}

// Accepts a press only within one thumb width of either thumb (14 px without an image), so JUCE
// passes presses between the thumbs to the components beneath.
bool FrequencySlider::hitTest(int x, int)
{
    const int thumbWidth = image.isValid() ? image.getWidth() : 14;
    const auto near = [&](double value) { return std::abs(x - juce::roundToInt(getPositionOfValue(value))) < thumbWidth; };
    return near(getMinValue()) || near(getMaxValue());
}

// On a popup-menu click, remembers the nearer thumb (a tie goes to the low one) so that
// setValueAsGesture changes that thumb.
void FrequencySlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        const auto distanceTo = [&](double value) { return std::abs((double) e.position.x - getPositionOfValue(value)); };
        menuThumb = distanceTo(getMinValue()) <= distanceTo(getMaxValue()) ? 1 : 2;
    }
    ControlSlider::mouseDown(e);
}

// The scoped notification brackets the change with drag start and end. Passing true lets the typed
// value nudge the other thumb instead of being refused.
void FrequencySlider::setValueAsGesture(double newValue)
{
    const ScopedDragNotification gesture(*this);
    if (menuThumb == 1)
        setMinValue(newValue, juce::sendNotificationSync, true);
    else
        setMaxValue(newValue, juce::sendNotificationSync, true);
    // The high crossover stays 1.5 times the low one, the one typed into leading.
    applySpacingRule(menuThumb);
}

// Keeps hi >= 1.5 x lo. The other thumb yields unless it sits at the range end, in which case the
// dragged one does. High dragged to 900 with low 800: low becomes 600. Low at minimum 50 and high
// dragged to 60: high becomes 75. Low dragged to 12000 with high at 15000: low becomes 10000. Any
// other thumb number, such as -1 when nothing is dragged, changes nothing.
void FrequencySlider::applySpacingRule(int draggedThumb)
{
    const double lo = getMinValue(), hi = getMaxValue();
    if (hi >= 1.5 * lo)
        return;

    if (draggedThumb == 2)
    {
        if (juce::approximatelyEqual(lo, getMinimum()))
            setMaxValue(1.5 * lo, juce::sendNotificationSync, false);
        else
            setMinValue(hi / 1.5, juce::sendNotificationSync, false);
    }
    else if (draggedThumb == 1)
    {
        if (! juce::approximatelyEqual(hi, getMaximum()))
            setMaxValue(1.5 * lo, juce::sendNotificationSync, false);
        else
            setMinValue(hi / 1.5, juce::sendNotificationSync, false);
    }
}

// Runs the spacing rule during a drag, with the dragged thumb leading.
void FrequencySlider::valueChanged()
{
    applySpacingRule(getThumbBeingDragged());
}

// Label box: 1.3 font heights tall, text width plus one font height of padding.
juce::Rectangle<int> FrequencySlider::labelArea(int thumb)
{
    const auto font = getLookAndFeel().getSliderPopupFont(*this);
    const double value = thumb == 1 ? getMinValue() : getMaxValue();
    const int height = juce::roundToInt(font.getHeight() * 1.3f);
    const int width = juce::roundToInt(font.getStringWidthFloat(labelText(value)) + font.getHeight());
    const int lowLine = juce::roundToInt(getPositionOfValue(getMinValue()));
    const int highLine = juce::roundToInt(getPositionOfValue(getMaxValue()));
    // Outside the pair of thumbs, clear of their glow: the low crossover's frequency left of the
    // low thumb, the high one's right of the high thumb, each on a row of its own; where there
    // is no room, beyond the other thumb. So neither touches a thumb nor the other.
    const int clearance = (image.isValid() ? image.getWidth() / 2 : 7) + 2;
    // Example, 60 px label and 9 px clearance: low line at 100 gives leftX 31, so there is room on
    // the left. Low line at 40 gives -29, no room.
    const int leftX = lowLine - clearance - width, rightX = highLine + clearance;
    const bool roomLeft = leftX >= 0, roomRight = rightX + width <= getWidth();
    // Each label takes its own side when it fits. Otherwise it takes the other side if that fits,
    // and keeps its own side when neither fits.
    const int x = thumb == 1 ? (roomLeft || ! roomRight ? leftX : rightX) : (roomRight || ! roomLeft ? rightX : leftX);
    // Below the band buttons (which lie at the top, the solo under the mute where a band is narrow).
    const int y = juce::roundToInt((float) getHeight() * 0.34f) + (thumb == 1 ? 0 : height + 2);
    return { x, y, width, height };
}

// Formats the value with the shared hertz formatter, the same text that labelArea measures.
juce::String FrequencySlider::labelText(double value) const
{
    return zel::components::ValueText::hertz().toText(value);
}

// Draws the thumb image centred on the value's pixel, shifted 1 px right, then the label on a
// translucent dark backing. Returns the image's left edge.
float FrequencySlider::drawThumb(juce::Graphics& g, double value, int thumb)
{
    const auto p = (float) getPositionOfValue(value);
    const float left = p - (float) image.getWidth() / 2.0f + 1.0f;
    g.drawImage(image, juce::roundToInt(left), 0, image.getWidth(), getHeight(), 0, 0, image.getWidth(), getHeight());

    const auto area = labelArea(thumb);
    g.setColour(juce::Colour(0xe6141514));
    g.fillRoundedRectangle(area.toFloat(), 3.0f);
    g.setFont(getLookAndFeel().getSliderPopupFont(*this));
    g.setColour(labelColour);
    g.drawText(labelText(value), area, juce::Justification::centred, false);
    return left;
}

// Clips to the same rounded rectangle as the graph panels, so thumbs and labels never spill past
// the corners.
void FrequencySlider::paint(juce::Graphics& g)
{
    const float corner = cornerSizeOf(*this);
    juce::Path clip;
    clip.addRoundedRectangle(0.0f, 0.0f, (float) getWidth(), (float) getHeight(), corner);
    g.reduceClipRegion(clip);

    // Without an image nothing is drawn and lowThumbX and highThumbX keep their old values.
    if (image.isNull())
        return;
    lowThumbX->setValue((double) drawThumb(g, getMinValue(), 1));
    highThumbX->setValue((double) drawThumb(g, getMaxValue(), 2));
}

//==============================================================================
void BandButton::resized()
{
    // Puts the button at the origin at its new size; the real place is set at the next paint by
    // computePosition.
    setBounds(0, 0, getWidth(), getHeight());
}

// y is always distance from the top. In a narrow band (distance + 2w + 20 wider than the band),
// both buttons sit at bandLeft + 2 x distance, with the solo stacked below the mute. Otherwise
// they sit side by side around the band centre, mute left and solo right, each distance/2 from the
// centre, plus 8. Example: band 100 to 300, w 16, distance 4: mute at 190, solo at 210.
juce::Point<int> BandButton::computePosition() const
{
    const int w = getWidth();
    const double d = distance;
    int x = 0, y = distance;
    if (d + 2.0 * w + 20.0 > bandRight - bandLeft)
    {
        x = (int) (bandLeft + 2.0 * d);
        if (isSolo())
            y = 2 * distance + w + 5;
    }
    else if (isSolo())
        x = (int) ((bandLeft + bandRight) / 2.0 + (double) (distance / 2)) + 8;
    else
        x = (int) ((bandLeft + bandRight) / 2.0 - w - (double) (distance / 2)) + 8;

    // Without a parent, the total desktop width bounds the clamp.
    const int parentWidth = getParentComponent() != nullptr ? getParentWidth()
                                                            : juce::Desktop::getInstance().getDisplays().getTotalBounds(true).getWidth();
    // Clamping keeps the button's right edge inside the parent.
    return { juce::jmin(x, parentWidth - w), y };
}

void BandButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // Band edges change without a resize, so the position is recomputed at each paint. setBounds
    // runs only when it differs.
    const auto position = computePosition();
    if (position != getPosition())
        setBounds(position.x, position.y, getWidth(), getHeight());
    BaseBool::paintButton(g, isHighlighted, isDown);
}

// 1 marks the band off and 0 on, and the host is notified. A missing service, tree state or
// parameter makes this a no-op.
void setOff(zel::services::ParametersTreeStateService* service, const juce::String& id, bool off)
{
    if (service == nullptr)
        return;
    if (auto state = service->getValueTreeState())
        if (auto* parameter = state->getParameter(id))
            parameter->setValueNotifyingHost(off ? 1.0f : 0.0f);
}

//==============================================================================
void SoloButton::setUp(std::shared_ptr<zel::services::ParametersTreeStateService> service, std::vector<juce::String> otherOff,
                       std::vector<std::shared_ptr<MuteButton>> otherMutes,
                       std::vector<std::shared_ptr<SoloButton>> otherSolos, std::shared_ptr<MuteButton> ownMute,
                       juce::String ownOff)
{
    // otherOff[k], otherMutes[k] and otherSolos[k] must describe the same band, since applyLogic
    // pairs them by index.
    parameterService = std::move(service);
    otherOffIds = std::move(otherOff);
    otherMuteButtons = std::move(otherMutes);
    otherSoloButtons = std::move(otherSolos);
    ownMuteButton = std::move(ownMute);
    ownOffId = std::move(ownOff);
}

// Drops the service and every button pointer, which breaks the solo/mute cycle. Afterwards
// applyLogic returns at once. The parameter ids stay.
void SoloButton::release()
{
    parameterService.reset();
    otherMuteButtons.clear();
    otherSoloButtons.clear();
    ownMuteButton.reset();
}

// The modifier variant takes the same path as a plain click.
void SoloButton::clicked(const juce::ModifierKeys&)
{
    clicked();
}

// BaseBool::clicked runs first so applyLogic sees the new toggle state.
void SoloButton::clicked()
{
    BaseBool::clicked();
    applyLogic();
}

// Own band: turned on when soloed or its mute toggle is on, turned off when another band is
// soloed, else left alone.
void SoloButton::applyLogic()
{
    if (parameterService == nullptr)
        return;

    bool otherSolo = false;
    for (auto& solo : otherSoloButtons)
        otherSolo = otherSolo || (solo != nullptr && solo->getToggleState());

    const bool on = getToggleState();
    const bool ownMuted = ownMuteButton != nullptr && ownMuteButton->getToggleState();
    if (on || ownMuted)
        setOff(parameterService.get(), ownOffId, false);
    else if (otherSolo)
        setOff(parameterService.get(), ownOffId, true);

    // For each other band, one with mute or solo on is turned on. A band with neither is turned
    // off while this solo is on, and turned on when no solo is on anywhere. Example: band 1
    // soloed, band 2 bare, band 3 muted on: bands 1 and 3 play, band 2 is off.
    for (size_t k = 0; k < otherOffIds.size(); ++k)
    {
        const bool muted = k < otherMuteButtons.size() && otherMuteButtons[k] != nullptr && otherMuteButtons[k]->getToggleState();
        const bool soloed = k < otherSoloButtons.size() && otherSoloButtons[k] != nullptr && otherSoloButtons[k]->getToggleState();
        if (! muted && ! soloed)
        {
            if (on)
                setOff(parameterService.get(), otherOffIds[k], true);
            else if (! otherSolo)
                setOff(parameterService.get(), otherOffIds[k], false);
        }
        else
            setOff(parameterService.get(), otherOffIds[k], false);
    }
}

// Same pairing rules as SoloButton::setUp; the mute keeps only its own band's id.
void MuteButton::setUp(std::vector<std::shared_ptr<SoloButton>> otherSolos, std::shared_ptr<SoloButton> ownSolo,
                       std::shared_ptr<zel::services::ParametersTreeStateService> service, juce::String ownOff)
{
    otherSoloButtons = std::move(otherSolos);
    ownSoloButton = std::move(ownSolo);
    parameterService = std::move(service);
    ownOffId = std::move(ownOff);
}

// Breaks the mute's half of the solo/mute cycle; after this applyLogic does nothing.
void MuteButton::release()
{
    ownSoloButton.reset();
    otherSoloButtons.clear();
    parameterService.reset();
}

void MuteButton::clicked(const juce::ModifierKeys&)
{
    clicked();
}

// The toggle flips before applyLogic reads it.
void MuteButton::clicked()
{
    BaseBool::clicked();
    applyLogic();
}

// A mute toggle that is on turns the band on. When it is off, the band stays as it is if its own
// solo is on, and turns off if any other solo is on. With no solo at all, the parameter is left
// untouched.
void MuteButton::applyLogic()
{
    if (parameterService == nullptr)
        return;
    if (getToggleState())
    {
        setOff(parameterService.get(), ownOffId, false);
        return;
    }
    if (ownSoloButton != nullptr && ownSoloButton->getToggleState())
        return;
    for (auto& solo : otherSoloButtons)
        if (solo != nullptr && solo->getToggleState())
        {
            setOff(parameterService.get(), ownOffId, true);
            return;
        }
}

//==============================================================================
ThresholdSlider::ThresholdSlider() : LinearSlider(juce::Slider::LinearVertical)
{
    // The line draws its own label, so the popup bubble is off.
    setPopupDisplayEnabled(false, false, nullptr, 2000);
    // A drag that starts on the line moves it to the pointer.
    setSliderSnapsToMousePosition(true);
    // The slider lies over the waveform, where the wheel zooms the picture. A gesture meant to
    // look must not change the sound, so the wheel passes through to the graph's listener.
    setScrollWheelEnabled(false);
}

// Linear in decibels: 0 dB maps to the top margin and bottomDecibels to the bottom one, so half of
// bottomDecibels lands midway. Values outside that span are clamped.
float ThresholdSlider::yForDecibels(double decibels) const
{
    const float top = margin(), bottom = (float) getHeight() - margin();
    const auto share = (float) (juce::jlimit(bottomDecibels, 0.0, decibels) / bottomDecibels);
    return top + share * (bottom - top);
}

// Inverse of yForDecibels. When the margins leave no height, it returns 0 dB.
double ThresholdSlider::decibelsAtY(float y) const
{
    const float top = margin(), bottom = (float) getHeight() - margin();
    if (bottom <= top)
        return 0.0;
    return juce::jlimit(bottomDecibels, 0.0, bottomDecibels * (double) ((y - top) / (bottom - top)));
}

// A vertical slider's pixel row is (1 - proportion) x height.
double ThresholdSlider::valueToProportionOfLength(double value)
{
    return getHeight() > 0 ? 1.0 - (double) yForDecibels(value) / (double) getHeight() : 0.0;
}

// Turns the proportion back into a row, then into decibels.
double ThresholdSlider::proportionOfLengthToValue(double proportion)
{
    return decibelsAtY((float) ((1.0 - proportion) * (double) getHeight()));
}

// Grab tolerance around the line: 6 px, or height/40 on tall sliders (400 px gives 10).
int ThresholdSlider::grabDistance() const
{
    return juce::jmax(6, getHeight() / 40);
}

// Sized for the widest expected text, so the box keeps its width as the value changes.
// Right-aligned with a 2% margin, centred on the line and clamped inside the slider. The
// const_cast is there because getLookAndFeel is not const.
juce::Rectangle<int> ThresholdSlider::labelArea() const
{
    const auto font = const_cast<ThresholdSlider*>(this)->getLookAndFeel().getSliderPopupFont(*const_cast<ThresholdSlider*>(this));
    const int height = juce::roundToInt(font.getHeight() * 1.4f);
    const int width = juce::roundToInt(font.getStringWidthFloat("THRESHOLD -50.0 dB") + font.getHeight() * 1.5f);
    const int y = juce::roundToInt(yForDecibels(getValue())) - height / 2;
    return { getWidth() - width - juce::roundToInt(0.02f * (float) getWidth()), juce::jlimit(0, juce::jmax(0, getHeight() - height), y), width,
             height };
}

// Only the line's grab band and the label take presses; elsewhere the press reaches the waveform
// below.
bool ThresholdSlider::hitTest(int x, int y)
{
    const int line = juce::roundToInt(yForDecibels(getValue()));
    return std::abs(y - line) <= grabDistance() || labelArea().contains(x, y);
}

void ThresholdSlider::paint(juce::Graphics& g)
{
    const int y = juce::roundToInt(yForDecibels(getValue()));
    const auto font = getLookAndFeel().getSliderPopupFont(*this);
    const juce::Colour accent(0xffeda960), backing(0xe6141514);

    // The scale, at the left edge, each mark on a dark backing so that it reads over the waveform;
    // body text, at the editor's 10 px type at 100 %.
    g.setFont(font);
    const int markHeight = juce::roundToInt(font.getHeight());
    const int markWidth = juce::roundToInt(font.getHeight() * 2.2f);
    for (const double mark : scaleMarks)
    {
        // Each mark is centred on its row, at the same mapping as the line.
        const int markY = juce::roundToInt(yForDecibels(mark));
        const juce::Rectangle<int> area(2, markY - markHeight / 2, markWidth, markHeight);
        g.setColour(backing);
        g.fillRoundedRectangle(area.toFloat(), 2.0f);
        g.setColour(juce::Colour(0xffb8beb9)); // 9:1 on the backing
        // 0 is labelled "0 dB", other marks as bare integers such as -12.
        g.drawText(mark == 0.0 ? juce::String("0 dB") : juce::String((int) mark), area, juce::Justification::centred, false);
    }

    // The line image's top edge sits on the threshold row.
    if (image.isValid())
        g.drawImage(image, 0, y, getWidth(), image.getHeight(), 0, 0, getWidth(), image.getHeight());

    // The label on the line, on its own dark backing: orange on near-black reads at about 9:1.
    const auto label = labelArea();
    g.setColour(backing);
    g.fillRoundedRectangle(label.toFloat(), (float) label.getHeight() * 0.3f);
    g.setColour(accent);
    g.drawRoundedRectangle(label.toFloat().reduced(0.5f), (float) label.getHeight() * 0.3f, 1.0f);
    g.setFont(font);
    // The value text comes from the slider's own formatting.
    g.drawText("THRESHOLD  " + getTextFromValue(getValue()), label, juce::Justification::centred, false);
}

//==============================================================================
void SingleMultiBandSwitch::clicked(const juce::ModifierKeys&)
{
    clicked();
}

// Toggle on switches the panel to the single-band state; off goes back to the first multiband
// state.
void SingleMultiBandSwitch::clicked()
{
    BaseBool::clicked();
    setDefinitionState(this, getToggleState() ? "singleBand" : "multiBand_1");
}

//==============================================================================
MultiBand::MultiBand(std::shared_ptr<zel::services::AppPropertiesService> appProperties,
                     std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueue,
                     std::function<void(bool)> visibilityCallbackToUse)
    : visibilityCallback(std::move(visibilityCallbackToUse)),
      definition(std::make_shared<gui::definitions::MultiBandGuiDefinition>(std::move(appProperties), std::move(spectrumQueue)))
{
}

// Reports each show or hide to the callback, if one was given.
void MultiBand::visibilityChanged()
{
    if (visibilityCallback)
        visibilityCallback(isVisible());
}

// Out-of-range indexes are ignored. The search stops at the nearest master component, even when it
// has no definition.
void MultiBand::selectBand(int band)
{
    static const char* const states[] = { "multiBand_0", "multiBand_1", "multiBand_2" };
    if (band < 0 || band > 2)
        return;
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* master = dynamic_cast<gui::definitions::GuiDefinitionMasterComponent*>(parent))
        {
            if (auto mainDefinition = master->getGuiDefinition())
            {
                mainDefinition->guiState = states[band];
                mainDefinition->apply();
            }
            return;
        }
}
} // namespace components

//==============================================================================
namespace gui::definitions
{
using namespace zel::components;
using namespace ::components;

// Starts from the black theme at size x1.
MultiBandGuiDefinition::MultiBandGuiDefinition(std::shared_ptr<zel::services::AppPropertiesService> appPropertiesToUse,
                                               std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueueToUse)
    : GUIDefinitionBase(std::move(appPropertiesToUse), keys::black, keys::x1), spectrumQueue(std::move(spectrumQueueToUse))
{
}

void MultiBandGuiDefinition::buildLayout(std::shared_ptr<juce::Component> owner)
{
    namespace layout = ::gui::layout;
    const auto dataFolder = getSharedDataFolder();
    // Dereferences the lookup unchecked, so every id used must exist in the layout.
    const auto row = [](const char* id) { return *layout::find(id); };

    auto spectrum = std::make_shared<SpectrumGraph>(spectrumQueue);
    auto spectrumDefinition = std::make_shared<ComponentDefinition<SpectrumGraph>>(spectrum);
    const auto& spectrumRow = row("vorelChain_Spectrum");
    // Band edge tolerance in pixels per editor size, wider on larger sizes.
    const std::pair<const char*, int> tolerances[] = { { "x4", 10 }, { "x2", 8 }, { "x1", 6 } };
    for (auto [size, tolerance] : tolerances)
    {
        const auto& r = spectrumRow.bounds.at(size);
        spectrumDefinition->addPlacement(size, r.x, r.y, r.width, r.height);
        spectrumDefinition->addAction(size, std::make_shared<SetSpectrumBandFreqToleranceComponentAction<SpectrumGraph>>(tolerance));
    }
    // Each band state tells the spectrum which segment is active, at every size.
    const char* const bandStates[] = { keys::multiBand0, keys::multiBand1, keys::multiBand2 };
    for (int segment = 0; segment < 3; ++segment)
        for (const char* size : { "x4", "x2", "x1" })
            spectrumDefinition->forState(bandStates[segment])
                ->addAction(size, std::make_shared<SetActiveFrequencySegmentAction<SpectrumGraph>>(segment));
    addDefinition("vorelChain_Spectrum", spectrumDefinition);

    auto frequency = std::make_shared<FrequencySlider>();
    frequency->setRange(50.0, 15000.0, 0.0);
    // Without notification the spacing rule does not run here; 8000 already exceeds 1.5 x 800.
    frequency->setMinAndMaxValues(800.0, 8000.0, juce::dontSendNotification);
    addDefinition("vorelChain_Frequency", layout::defineControl(row("vorelChain_Frequency"), frequency, dataFolder));

    std::vector<std::shared_ptr<juce::Component>> buttons;
    for (int band = 1; band <= 3; ++band)
    {
        const auto soloId = "vorelChain_Solo" + std::to_string(band);
        const auto muteId = "vorelChain_Mute" + std::to_string(band);
        auto solo = std::make_shared<SoloButton>();
        auto mute = std::make_shared<MuteButton>();
        auto soloDefinition = std::make_shared<ComponentDefinition<SoloButton>>(dataFolder, "GUI/", "solo_button", solo);
        auto muteDefinition = std::make_shared<ComponentDefinition<MuteButton>>(dataFolder, "GUI/", "onoff", mute);
        struct Distances { const char* size; int side, distance, spacing, right; };
        // Per size: button side, distance, spacing, and a right edge used only by band 3.
        const Distances table[] = { { "x4", 32, 12, 8, 1237 }, { "x2", 24, 8, 4, 927 }, { "x1", 16, 4, 0, 617 } };
        for (auto& entry : table)
        {
            const int right = band == 3 ? entry.right : 0;
            soloDefinition->addSize(entry.size, entry.side, entry.side);
            soloDefinition->addAction(entry.size, std::make_shared<SetStaticDistanceSoloComponentAction<SoloButton>>(entry.distance, entry.spacing, right));
            muteDefinition->addSize(entry.size, entry.side, entry.side);
            muteDefinition->addAction(entry.size, std::make_shared<SetStaticDistanceMuteComponentAction<MuteButton>>(entry.distance, entry.spacing, right));
        }
        soloDefinition->addImages(layout::blackVariants());
        muteDefinition->addImages(layout::blackVariants());
        addDefinition(soloId, soloDefinition);
        addDefinition(muteId, muteDefinition);
        buttons.push_back(solo);
        buttons.push_back(mute);
    }

    // Components become children of the owner only after all definitions are registered.
    owner->addAndMakeVisible(*spectrum);
    owner->addAndMakeVisible(*frequency);
    for (auto& button : buttons)
        owner->addAndMakeVisible(*button);
}

void MultiBandGuiDefinition::layoutBuilt(std::shared_ptr<juce::Component> owner)
{
    // Signals a panel of this definition's type; any other owner gets nothing.
    if (auto* panel = dynamic_cast<GUIDefinitionBaseComponent<MultiBandGuiDefinition>*>(owner.get()))
        panel->guiDefinitionBuilt();
}
} // namespace gui::definitions

//==============================================================================
namespace listeners
{
// Returns -1 when unwired or when the press lies outside the spectrum. Otherwise it converts to
// spectrum coordinates, selects the segment under the press and returns its index.
int MultiBandMouseListener::pressAt(juce::Point<int> screenPosition)
{
    if (spectrum == nullptr || panel == nullptr)
        return -1;
    const auto bounds = spectrum->getScreenBounds();
    if (! bounds.contains(screenPosition))
        return -1;
    const auto local = spectrum->getLocalPoint(nullptr, screenPosition.toFloat());
    const int band = spectrum->hitTestSegment(local.x);
    panel->selectBand(band);
    return band;
}

void MultiBandMouseListener::mouseDown(const juce::MouseEvent&)
{
    // Uses the main mouse source's screen position, so the spectrum test works whichever component
    // the listener is attached to.
    pressAt(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}

LowFrequencyXListener::LowFrequencyXListener(std::shared_ptr<components::BandButton> buttonToUse, juce::Value& value)
    : button(std::move(buttonToUse))
{
    // Applies the current value at once, so the button has its edge before any change arrives.
    valueChanged(value);
}

void LowFrequencyXListener::valueChanged(juce::Value& value)
{
    // Takes the watched value as a double pixel position for the band's left edge.
    button->setBandLeft((double) value.getValue());
}

HighFrequencyXListener::HighFrequencyXListener(std::shared_ptr<components::BandButton> buttonToUse, juce::Value& value)
    : button(std::move(buttonToUse))
{
    // Applies the current value at once, as the low listener does.
    valueChanged(value);
}

void HighFrequencyXListener::valueChanged(juce::Value& value)
{
    // The watched value becomes the band's right edge.
    button->setBandRight((double) value.getValue());
}
} // namespace listeners
