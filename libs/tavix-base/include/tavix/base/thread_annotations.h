#pragma once

// What a lock guards, said so that clang's -Wthread-safety checks it at compile time: a member that is
// GUARDED_BY(mutex_) may be read or written only with that mutex held, and a function that REQUIRES it may be
// called only so. Every other compiler sees nothing here. Locks of the standard library carry no
// annotations: guard members with tavix::Mutex (tavix/base/mutex.h).
//
// A lambda is checked as a function of its own, which holds nothing: a predicate that reads guarded members
// says what it needs, as in `lock.wait(changed_, [&]() REQUIRES(mutex_) { return done_; })`.

#if defined(__clang__)
#define TAVIX_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#else
#define TAVIX_THREAD_ANNOTATION(attribute)
#endif

// A type that is a lock, such as a mutex, named in messages as `name`.
#define CAPABILITY(name) TAVIX_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock from their construction to their destruction.
#define SCOPED_CAPABILITY TAVIX_THREAD_ANNOTATION(scoped_lockable)

// The member is read and written only with the lock held.
#define GUARDED_BY(lock) TAVIX_THREAD_ANNOTATION(guarded_by(lock))
// What the pointer or smart pointer points at is read and written only with the lock held.
#define PT_GUARDED_BY(lock) TAVIX_THREAD_ANNOTATION(pt_guarded_by(lock))

// The caller holds the locks, and still holds them on return.
#define REQUIRES(...) TAVIX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller must not hold the locks, since the function takes them.
#define EXCLUDES(...) TAVIX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// The function takes the locks, or lets them go; with no argument, the object's own.
#define ACQUIRE(...) TAVIX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TAVIX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function takes the lock when it returns its first argument, such as true.
#define TRY_ACQUIRE(...) TAVIX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))

// The function returns a reference to the lock, so that the caller may name it.
#define RETURN_CAPABILITY(lock) TAVIX_THREAD_ANNOTATION(lock_returned(lock))

// Turns the analysis off in one function, which is checked by hand instead. Always give the reason.
#define NO_THREAD_SAFETY_ANALYSIS TAVIX_THREAD_ANNOTATION(no_thread_safety_analysis)
