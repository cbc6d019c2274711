#pragma once

namespace zel::components
{
/** Base of the editor's parameter attachments, which the state service keeps alive while an
    editor is open: one list holds attachments of every kind. */
class BaseAttachment
{
public:
    virtual ~BaseAttachment() = default;
};
} // namespace zel::components

namespace zel::listeners
{
using BaseAttachment = zel::components::BaseAttachment;
}
