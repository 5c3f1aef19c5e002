/*
 * Replaces GIO's default resolver with a GObject type that answers asynchronous name lookups from
 * a FakeResolver's table. Each lookup finds that table through g_table, so only one FakeResolver
 * may exist at a time. An answer is returned through a GTask, at once or from a timer when delayMs
 * is set, and LookUpFinish hands it to the caller.
 */
#include "support/FakeResolver.h"

#include <gio/gio.h>

namespace {

FakeResolver* g_table = nullptr;

// GObject requires the parent instance to be the first member, and likewise the parent class in
// the class struct.
struct TableResolver {
    GResolver parent;
};

struct TableResolverClass {
    GResolverClass parent_class;
};

GType table_resolver_get_type();
G_DEFINE_TYPE(TableResolver, table_resolver, G_TYPE_RESOLVER)

void FreeAddresses(gpointer list)
{
    g_resolver_free_addresses(static_cast<GList*>(list));
}

// Carries an answer until its timer fires. It owns the task reference and, until that is returned,
// the list.
struct Delayed {
    GTask* task;
    GList* list;
};

// Uses only what Delayed holds, not g_table, so it can still run after the FakeResolver has gone.
gboolean AnswerLater(gpointer data)
{
    Delayed* delayed = static_cast<Delayed*>(data);
    if (delayed->list)
        g_task_return_pointer(delayed->task, delayed->list, &FreeAddresses);
    else
        g_task_return_new_error(delayed->task, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "no such name");
    g_object_unref(delayed->task);
    delete delayed;
    return G_SOURCE_REMOVE;
}

void LookUpAsync(GResolver* resolver, const gchar* hostname, GResolverNameLookupFlags flags,
    GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
{
    GTask* task = g_task_new(resolver, cancellable, callback, data);
    // Recorded before the outcome is known, so names that are not in the table count too.
    g_table->asked.push_back(hostname);
    g_table->lastFlags = int(flags);
    auto found = g_table->answers.find(hostname);
    if (g_table->delayMs > 0) {
        GList* list = nullptr;
        if (found != g_table->answers.end()) {
            for (const std::string& text : found->second)
                list = g_list_append(list, g_inet_address_new_from_string(text.c_str()));
        }
        g_timeout_add(g_table->delayMs, &AnswerLater, new Delayed { task, list });
        return;
    }
    if (found == g_table->answers.end()) {
        g_task_return_new_error(task, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "no such name");
    } else {
        GList* list = nullptr;
        for (const std::string& text : found->second)
            list = g_list_append(list, g_inet_address_new_from_string(text.c_str()));
        if (list)
            g_task_return_pointer(task, list, &FreeAddresses);
        else
            g_task_return_pointer(task, nullptr, nullptr);
    }
    g_object_unref(task);
}

// Passes the list on to the caller; FreeAddresses only runs for a result that nobody collected.
GList* LookUpFinish(GResolver*, GAsyncResult* result, GError** error)
{
    return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
}

void LookUpAsyncPlain(GResolver* resolver, const gchar* hostname, GCancellable* cancellable,
    GAsyncReadyCallback callback, gpointer data)
{
    LookUpAsync(resolver, hostname, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, cancellable, callback, data);
}

void table_resolver_init(TableResolver*)
{
}

void table_resolver_class_init(TableResolverClass* cls)
{
    GResolverClass* resolver = G_RESOLVER_CLASS(cls);
    resolver->lookup_by_name_with_flags_async = &LookUpAsync;
    resolver->lookup_by_name_with_flags_finish = &LookUpFinish;
    resolver->lookup_by_name_async = &LookUpAsyncPlain;
    resolver->lookup_by_name_finish = &LookUpFinish;
}

}

FakeResolver::FakeResolver()
{
    g_table = this;
    // Returns a reference of our own, which the destructor releases after putting this resolver
    // back.
    m_previous = g_resolver_get_default();
    m_resolver = g_object_new(table_resolver_get_type(), nullptr);
    g_resolver_set_default(static_cast<GResolver*>(m_resolver));
}

FakeResolver::~FakeResolver()
{
    g_resolver_set_default(static_cast<GResolver*>(m_previous));
    g_object_unref(m_previous);
    g_object_unref(m_resolver);
    g_table = nullptr;
}
