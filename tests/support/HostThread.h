#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

// The smallest stack a host may restore a project on.
inline constexpr size_t smallestHostStack = 512 * 1024;

// Runs the job on a thread of its own with the given stack, as a host's
// worker thread restores a project, and waits for it.
inline void onThreadWithStack (size_t stackBytes, const std::function<void()>& job)
{
    pthread_attr_t attributes;
    ASSERT_EQ (pthread_attr_init (&attributes), 0);
    ASSERT_EQ (pthread_attr_setstacksize (&attributes, stackBytes), 0);

    pthread_t thread;
    const auto started = pthread_create (&thread, &attributes, [] (void* j) -> void*
    {
        (*static_cast<const std::function<void()>*> (j))();
        return nullptr;
    }, const_cast<std::function<void()>*> (&job));

    pthread_attr_destroy (&attributes);
    ASSERT_EQ (started, 0);
    pthread_join (thread, nullptr);
}
