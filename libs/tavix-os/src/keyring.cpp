// The credential store over the desktop's Secret Service. libsecret's simple lookup answers "nothing"
// for an entry that stayed locked, so this goes through the service's own objects.
#include <mutex>

#include <libsecret/secret.h>

#include <tavix/base/c_handle.h>
#include <tavix/os/credential_store.h>

namespace tavix::os {
namespace {

// Ends every path on which the entry or its collection stays locked, so a caller never mistakes
// that for an absent entry.
constexpr std::string_view locked_message = "the keyring is locked";

template <typename T>
using Object = CHandle<T, g_object_unref>;

// CHandle takes a function of one argument, so this binds the second one. It frees the nodes and
// drops the reference that each of them holds.
void free_objects(GList* objects) {
  g_list_free_full(objects, g_object_unref);
}
using ObjectList = CHandle<GList, free_objects>;

// Receives the error of one libsecret call.
class ErrorSlot {
 public:
  ~ErrorSlot() { g_clear_error(&error_); }
  // GLib expects the slot to be empty at each call, and check() does not empty it. So every call
  // is followed by TRY(check()), which leaves before the slot is used again.
  GError** out() { return &error_; }

  Result<> check() const {
    if (error_ != nullptr) return fail("the keyring is unavailable: {}", error_->message);
    return {};
  }

 private:
  GError* error_ = nullptr;
};

// Whether a locked collection or entry is unlocked, which may ask the person, or fails as locked.
enum class Unlock { Ask, Never };

// One conversation with the service about one entry. A new one for each call survives the service's restart.
class EntryAccess {
 public:
  // Borrows both names and the cancellable, which must outlive this object. The label is only for
  // display: "mail" and "anna" give "mail: anna".
  EntryAccess(const std::string& service, const std::string& entry, GCancellable* cancellable,
              Unlock unlock = Unlock::Ask)
      : unlock_(unlock),
        label_(service + ": " + entry),
        attributes_(g_hash_table_new(g_str_hash, g_str_equal)),
        cancellable_(cancellable) {
    // The table was made without free functions and keeps the bare pointers, hence the casts: it
    // neither copies nor changes the strings.
    g_hash_table_insert(attributes_.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes_.get(), const_cast<char*>("username"), const_cast<char*>(entry.c_str()));
  }

  // Gives nullopt only when the search succeeded and matched nothing; a locked entry is a failure
  // instead.
  Result<std::optional<std::string>> read() {
    const auto items = TRY(find());
    if (!items) return std::nullopt;
    // Where several entries match, the first one answers; remove() deletes them all.
    auto* item = SECRET_ITEM(items->data);
    secret_item_load_secret_sync(item, cancellable_, error_.out());
    TRY(error_.check());
    // Loading can end without an error and still leave no secret, which counts as locked.
    const CHandle<SecretValue, secret_value_unref> value(secret_item_get_secret(item));
    if (!value) return fail(locked_message);
    gsize size = 0;
    const char* bytes = secret_value_get(value.get(), &size);
    // The size is passed on, so a secret that holds a NUL byte is not cut short there.
    return std::string(bytes, size);
  }

  // Needs only connect(), not find(): an entry with the same attributes in the default collection
  // is replaced by the store itself.
  Result<> write(const std::string& secret) {
    TRY(connect());
    const CHandle<SecretValue, secret_value_unref> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const bool stored =
        secret_service_store_sync(service_.get(), nullptr, attributes_.get(), SECRET_COLLECTION_DEFAULT,
                                  label_.c_str(), value.get(), cancellable_, error_.out());
    TRY(error_.check());
    if (!stored) return fail(locked_message);
    return {};
  }

  // Succeeds when nothing matches, so removing twice does no harm. A failure part of the way
  // leaves the earlier matches deleted.
  Result<> remove() {
    const auto items = TRY(find());
    for (const GList* node = items.get(); node != nullptr; node = node->next) {
      const bool removed = secret_item_delete_sync(SECRET_ITEM(node->data), cancellable_, error_.out());
      TRY(error_.check());
      if (!removed) return fail(locked_message);
    }
    return {};
  }

 private:
  // Some services hide the entries of a locked collection, so only an unlocked one can say "none".
  Result<> connect() {
    // Opens a proxy of its own rather than the one that libsecret shares within the process.
    // Everything else here uses service_, so connect() has to come first.
    service_.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                            cancellable_, error_.out()));
    TRY(error_.check());
    const Object<SecretCollection> collection(secret_collection_for_alias_sync(
        service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable_, error_.out()));
    TRY(error_.check());
    // A default alias without a collection is no error: a search may still find entries elsewhere.
    if (collection && secret_collection_get_locked(collection.get())) return unlock(collection.get());
    return {};
  }

  // Takes a collection or an item. Under Unlock::Never it fails before the service is asked, so no
  // prompt can appear.
  Result<> unlock(gpointer object) {
    if (unlock_ == Unlock::Never) return fail(locked_message);
    // A list of one node on the stack; the call only reads it, so nothing has to be freed.
    GList one{object, nullptr, nullptr};
    const auto unlocked =
        secret_service_unlock_sync(service_.get(), &one, cancellable_, nullptr, error_.out());
    TRY(error_.check());
    // A dismissed prompt sets no error but unlocks 0 objects.
    if (unlocked < 1) return fail(locked_message);
    return {};
  }

  Result<ObjectList> find() {
    TRY(connect());
    // The flags ask for all matches but not for unlocking them, so locked entries are returned too
    // and unlock() decides whether the person may be asked.
    ObjectList items(secret_service_search_sync(service_.get(), nullptr, attributes_.get(), SECRET_SEARCH_ALL,
                                                cancellable_, error_.out()));
    TRY(error_.check());
    for (const GList* node = items.get(); node != nullptr; node = node->next) {
      // One entry that stays locked fails the whole search, even when others are readable.
      if (secret_item_get_locked(SECRET_ITEM(node->data))) TRY(unlock(node->data));
    }
    return items;
  }

  Unlock unlock_;
  std::string label_;
  CHandle<GHashTable, g_hash_table_unref> attributes_;
  GCancellable* cancellable_;
  Object<SecretService> service_;
  ErrorSlot error_;
};

// Holds no connection between calls: each call builds an EntryAccess and drops it at the end. What
// the calls share is the mutex and the cancellable.
class Keyring final : public CredentialStore {
 public:
  explicit Keyring(std::stop_token stop) : cancel_on_stop_(std::move(stop), Cancel{cancellable_.get()}) {}

  Result<std::optional<std::string>> read(const std::string& service, const std::string& entry) override {
    return access(service, entry, [](EntryAccess& access) { return access.read(); });
  }

  Result<std::optional<std::string>> read_without_prompt(const std::string& service,
                                                         const std::string& entry) override {
    return access(service, entry, [](EntryAccess& access) { return access.read(); }, Unlock::Never);
  }

  Result<> write(const std::string& service, const std::string& entry, const std::string& secret) override {
    return access(service, entry, [&](EntryAccess& access) { return access.write(secret); });
  }

  Result<> remove(const std::string& service, const std::string& entry) override {
    return access(service, entry, [](EntryAccess& access) { return access.remove(); });
  }

 private:
  struct Cancel {
    GCancellable* cancellable;
    // Nothing resets the cancellable, so a stop ends the call in progress and also makes later
    // calls fail.
    void operator()() const { g_cancellable_cancel(cancellable); }
  };

  // One call that may ask at a time, so that the user is asked to unlock only once. One that never asks
  // does not wait for the person to answer another's question.
  template <typename Call>
  std::invoke_result_t<Call, EntryAccess&> access(const std::string& service, const std::string& entry,
                                                  Call call, Unlock unlock = Unlock::Ask) {
    // The names travel as UTF-8 C strings. This check also refuses a NUL inside a name, which
    // c_str() would cut: "a", NUL, "b" would otherwise reach the entry "a".
    if (!g_utf8_validate_len(service.data(), service.size(), nullptr) ||
        !g_utf8_validate_len(entry.data(), entry.size(), nullptr)) {
      return fail("invalid name of a credential");
    }
    // Once taken, the lock is held until the call has returned, including the time that a prompt
    // stays open.
    std::unique_lock lock(mutex_, std::defer_lock);
    if (unlock == Unlock::Ask) lock.lock();
    EntryAccess entry_access(service, entry, cancellable_.get(), unlock);
    return call(entry_access);
  }

  std::mutex mutex_;
  // Must be declared before the callback: a stop already requested runs the callback during
  // construction, and on destruction the callback has to go before the object it cancels.
  Object<GCancellable> cancellable_{g_cancellable_new()};
  std::stop_callback<Cancel> cancel_on_stop_;
};

}  // namespace

// Does not contact the service, so an unavailable keyring shows only at the first read, write or
// remove.
std::unique_ptr<CredentialStore> open_keyring(std::stop_token stop) {
  return std::make_unique<Keyring>(std::move(stop));
}

}  // namespace tavix::os
