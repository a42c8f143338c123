#!/usr/bin/env python3
"""Writes the sample hourly pavement temperature file of the thermal cracking
program: one year (1 Oct 2004 to 30 Sep 2005) of a cold continental site, in
deg F, at the surface, 0.5, 2, 4, 6 and 8 in.

The air temperature is an annual wave (about 8 F in mid-January, 70 F in
July), a synoptic anomaly (autocorrelated day to day, stronger in winter,
with two arctic outbreaks) and a daily wave. The pavement adds solar gain
by season and cloudiness; below the surface the daily wave is damped with a
depth scale of 4 in and delayed 1.1 h per inch, the synoptic anomaly damped
with 15 in and delayed 1.5 h per inch. Deterministic: the same file each run.

Usage: hourly_pavement_temperatures.py > examples/master/HOURTEMP.DAT
"""
import datetime
import math
import random

DEPTHS = [0.0, 0.5, 2.0, 4.0, 6.0, 8.0]
START = datetime.datetime(2004, 10, 1)
HOURS = 365 * 24


def main():
    rng = random.Random(2004)
    days = HOURS // 24 + 2
    # Day-to-day anomaly (F): AR(1) with winter-strengthened noise.
    anomaly = []
    value = 0.0
    for day in range(days):
        doy = (START + datetime.timedelta(days=day)).timetuple().tm_yday
        winter = 0.5 + 0.5 * math.cos(2 * math.pi * (doy - 18) / 365)
        value = 0.72 * value + rng.gauss(0.0, 3.5 + 4.5 * winter)
        anomaly.append(value)
    # Two arctic outbreaks: mid-January and early February.
    for centre, depth, width in ((106, -24.0, 2.2), (128, -18.0, 1.6)):
        for day in range(days):
            anomaly[day] += depth * math.exp(-0.5 * ((day - centre) / width) ** 2)
    cloud = [min(1.25, max(0.35, rng.gauss(0.85, 0.25))) for _ in range(days)]

    def synoptic(t):  # hours from the start, interpolated between noons
        x = t / 24.0 - 0.5
        i = max(0, min(days - 2, int(math.floor(x))))
        f = min(1.0, max(0.0, x - i))
        w = 0.5 - 0.5 * math.cos(math.pi * f)
        return anomaly[i] * (1 - w) + anomaly[i + 1] * w

    print(f"{HOURS} {len(DEPTHS)}")
    for hour in range(HOURS):
        stamp = START + datetime.timedelta(hours=hour)
        doy = stamp.timetuple().tm_yday + stamp.hour / 24.0
        season = -math.cos(2 * math.pi * (doy - 18) / 365)  # -1 mid-winter, +1 mid-summer
        mean_air = 39.0 + 31.0 * season
        summer = 0.5 + 0.5 * season
        day_index = hour // 24
        daily_air = 7.0 + 3.0 * summer
        solar = (4.0 + 14.0 * summer) * cloud[day_index]
        offset = 2.0 + 8.0 * summer
        row = []
        for z in DEPTHS:
            t_daily = hour - 1.1 * z
            t_syn = hour - 1.5 * z
            daily = (daily_air + solar) * math.exp(-z / 4.0) * math.cos(2 * math.pi * (t_daily % 24 - 15) / 24)
            syn = synoptic(t_syn) * math.exp(-z / 15.0)
            ground = 0.3 * z * (1.0 - summer)
            row.append(mean_air + offset + syn + daily + ground)
        label = stamp.strftime("%Y%m%d%H")
        print(label + "".join(f"{v:6.1f}" for v in row))


if __name__ == "__main__":
    main()
