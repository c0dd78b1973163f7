// A copy of a field of a packed record: gtest binds what it compares to
// references, which an unaligned field cannot give.
#pragma once

namespace bbtest {

template <class T>
T V(T value)
{
    return value;
}

}  // namespace bbtest
