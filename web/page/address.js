// The page's address: ?f=FREQ and ?mute for users, ?resample and ?no-offline for the tests.
export const params = new URLSearchParams(location.search);
