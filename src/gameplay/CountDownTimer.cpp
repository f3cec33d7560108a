/*
 * Start fills CurrentTime, and Update passes it to Countdown::Tick, which keeps returning true
 * after zero, so the scene load is requested every frame until updates stop.
 */
#include "gameplay/CountDownTimer.h"

#include "gameplay/Countdown.h"

void CountDownTimer::Update()
{
    if (Countdown::Tick(CurrentTime, countDownText.Get()))
        change.LoadTruncated(Sceneo, Object());
}

void CountDownTimer::DeclareFields(FieldList<CountDownTimer>& fields)
{
    fields.Add("CurrentTime", &CountDownTimer::CurrentTime)
        .Add("StartingTime", &CountDownTimer::StartingTime)
        .Add("Sceneo", &CountDownTimer::Sceneo)
        .Add("Enemy", &CountDownTimer::Enemy)
        .Add("countDownText", &CountDownTimer::countDownText);
}
