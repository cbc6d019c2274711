#pragma once

namespace zel::components
{
/** Base of the editor's parameter attachments, which the state service keeps alive while an
    editor is open. */
class BaseAttachment
{
public:
    virtual ~BaseAttachment() = default;
};
} // namespace zel::components
