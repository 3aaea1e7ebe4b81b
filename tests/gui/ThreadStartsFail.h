// SPDX-License-Identifier: MIT
// While one lives, the system refuses every new thread of this process: the
// default stack is made larger than any address space, so no stack can be mapped,
// as when memory runs out. The thread limit would be the obvious way, but root,
// which runs the tests in containers, is exempt from it.
#pragma once

#include <pthread.h>

#include <cstddef>

class ThreadStartsFail
{
public:
    ThreadStartsFail()
    {
        pthread_getattr_default_np(&m_before);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t(1) << 50);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~ThreadStartsFail()
    {
        pthread_setattr_default_np(&m_before);
        pthread_attr_destroy(&m_before);
    }
    ThreadStartsFail(const ThreadStartsFail&) = delete;
    ThreadStartsFail& operator=(const ThreadStartsFail&) = delete;

private:
    pthread_attr_t m_before;
};
