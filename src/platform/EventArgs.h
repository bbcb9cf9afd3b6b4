#pragma once
// The plain data of a notification that carries nothing more than the fact that it happened;
// notifications with data derive from it (an earned reward, a load error).
class EventArgs {
public:
    virtual ~EventArgs() = default;
};
