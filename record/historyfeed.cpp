// The window's side of the history store.
#include "app/vardel.h"

#include "app/paths.h"
#include "app/settings.h"

void vardel::start_history()
{
    history_on = history_store != QLatin1String("no");
    store_address = ::history_address();
    store_router = router_name_in_force();
}
